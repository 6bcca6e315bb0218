// Reads the launcher's version resource and manifest back from the built
// file, the way Windows Explorer and the loader find them.
#include <windows.h>
// shlwapi.h and xmllite.h need windows.h first.
#include <shlwapi.h>
#include <xmllite.h>

#include <gtest/gtest.h>

#include "beside_this.hpp"

#include <cstdio>
#include <cwchar>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

std::wstring widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

const std::wstring kVersion = widen(NVIM_HERE_VERSION);

// The version resource of the built launcher.
std::vector<char> version_info() {
  const std::wstring path = beside_this(L"nvim-here.exe");
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) info.clear();
  return info;
}

// The strings' block as Explorer finds it: under the language and code page
// that the first Translation entry names, "040904b0" for US English, UTF-16.
std::wstring translated_block(const std::vector<char>& info) {
  struct Translation {
    WORD language;
    WORD code_page;
  };
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
      length < sizeof(Translation)) {
    return {};
  }
  const auto* first = static_cast<const Translation*>(value);
  wchar_t block[32];
  std::swprintf(block, 32, L"\\StringFileInfo\\%04x%04x\\", first->language, first->code_page);
  return block;
}

std::wstring version_string(const std::vector<char>& info, const std::wstring& block,
                            const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), (block + name).c_str(), &value, &length) || length == 0) {
    return {};
  }
  return std::wstring(static_cast<const wchar_t*>(value));
}

std::string four_numbers(DWORD most, DWORD least) {
  return std::to_string(HIWORD(most)) + "." + std::to_string(LOWORD(most)) + "." +
         std::to_string(HIWORD(least)) + "." + std::to_string(LOWORD(least));
}

TEST(Metadata, VersionResourceNamesTheProductAndItsVersion) {
  const std::vector<char> info = version_info();
  ASSERT_FALSE(info.empty()) << "no version resource";
  const std::wstring block = translated_block(info);
  EXPECT_EQ(block, L"\\StringFileInfo\\040904b0\\") << "US English, Unicode";

  // What file properties, installers and virus scanners read.
  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"CompanyName", L"The nvim-here developers"},
      {L"FileDescription", L"Starts Neovim in the current directory"},
      {L"FileVersion", kVersion},
      {L"InternalName", L"nvim-here"},
      {L"LegalCopyright", L"Copyright (c) 2026 The nvim-here developers. MIT License."},
      {L"OriginalFilename", L"nvim-here.exe"},
      {L"ProductName", L"nvim-here"},
      {L"ProductVersion", kVersion},
  };
  for (const auto& [name, expected] : strings) {
    EXPECT_EQ(version_string(info, block, name), expected) << narrow(name);
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  const std::string version = std::string(NVIM_HERE_VERSION) + ".0";
  EXPECT_EQ(four_numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS), version);
  EXPECT_EQ(four_numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS), version);
}

// The embedded manifest's bytes.
std::string embedded_manifest() {
  HMODULE image = LoadLibraryExW(beside_this(L"nvim-here.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) return {};
  std::string manifest;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    manifest.assign(bytes, SizeofResource(image, found));
  }
  FreeLibrary(image);
  return manifest;
}

// An element of a parsed document, named by its path from the root: each
// step "namespace|name", as the loader matches them.
struct Element {
  std::map<std::wstring, std::wstring> attributes;
  std::wstring text;
};
using Document = std::map<std::wstring, Element>;

// Parses `xml` with XmlLite, the system's own reader; empty when it is not
// well-formed (with the reason in `error`).
Document parse_xml(const std::string& xml, std::string& error) {
  using Create = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
  HMODULE library = LoadLibraryW(L"xmllite.dll");
  auto create = library == nullptr ? nullptr
                                   : reinterpret_cast<Create>(reinterpret_cast<void*>(
                                         GetProcAddress(library, "CreateXmlReader")));
  if (create == nullptr) {
    error = "no XmlLite";
    return {};
  }
  IXmlReader* reader = nullptr;
  IStream* stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), static_cast<UINT>(xml.size()));
  Document document;
  std::vector<std::wstring> path;
  if (stream == nullptr ||
      FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr)) ||
      FAILED(reader->SetInput(stream))) {
    error = "XmlLite takes no input";
  } else {
    auto text_of = [reader](HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(LPCWSTR*, UINT*)) {
      LPCWSTR text = nullptr;
      UINT length = 0;
      return SUCCEEDED((reader->*get)(&text, &length)) ? std::wstring(text, length)
                                                       : std::wstring();
    };
    auto joined = [&path] {
      std::wstring joined;
      for (const std::wstring& step : path) joined += (joined.empty() ? L"" : L"/") + step;
      return joined;
    };
    XmlNodeType node;
    HRESULT read;
    while ((read = reader->Read(&node)) == S_OK) {
      if (node == XmlNodeType_Element) {
        const bool empty = reader->IsEmptyElement();
        path.push_back(text_of(&IXmlReader::GetNamespaceUri) + L"|" +
                       text_of(&IXmlReader::GetLocalName));
        Element& element = document[joined()];
        for (HRESULT at = reader->MoveToFirstAttribute(); at == S_OK;
             at = reader->MoveToNextAttribute()) {
          if (text_of(&IXmlReader::GetPrefix) == L"xmlns" ||
              text_of(&IXmlReader::GetLocalName) == L"xmlns") {
            continue;
          }
          element.attributes[text_of(&IXmlReader::GetLocalName)] = text_of(&IXmlReader::GetValue);
        }
        if (empty) path.pop_back();
      } else if (node == XmlNodeType_Text && !path.empty()) {
        document[joined()].text += text_of(&IXmlReader::GetValue);
      } else if (node == XmlNodeType_EndElement && !path.empty()) {
        path.pop_back();
      }
    }
    if (FAILED(read)) {
      error = "not well-formed: error 0x" + std::to_string(static_cast<unsigned long>(read));
      document.clear();
    }
  }
  if (reader != nullptr) reader->Release();
  if (stream != nullptr) stream->Release();
  FreeLibrary(library);
  return document;
}

TEST(Metadata, ManifestIsOneWindowsReadsAsWritten) {
  const std::string manifest = embedded_manifest();
  ASSERT_FALSE(manifest.empty()) << "no application manifest";
  std::string error;
  const Document document = parse_xml(manifest, error);
  ASSERT_FALSE(document.empty()) << error << "\n" << manifest;

  const std::wstring assembly = L"urn:schemas-microsoft-com:asm.v1|assembly";
  const std::wstring v3 = L"urn:schemas-microsoft-com:asm.v3|";
  auto element = [&document, &manifest](const std::wstring& path) -> const Element& {
    static const Element missing;
    auto found = document.find(path);
    if (found != document.end()) return found->second;
    ADD_FAILURE() << "no element " << narrow(path) << " in\n" << manifest;
    return missing;
  };
  auto attribute = [](const Element& element, const wchar_t* name) {
    auto found = element.attributes.find(name);
    return found == element.attributes.end() ? "(none)" : narrow(found->second);
  };

  EXPECT_EQ(attribute(element(assembly), L"manifestVersion"), "1.0");
  // The loader refuses a manifest, and with it the program, whose assembly
  // version is not four numbers ("the side-by-side configuration is
  // incorrect").
  const std::string identity_version = attribute(
      element(assembly + L"/urn:schemas-microsoft-com:asm.v1|assemblyIdentity"), L"version");
  EXPECT_TRUE(std::regex_match(identity_version, std::regex("[0-9]{1,5}(\\.[0-9]{1,5}){3}")))
      << identity_version;
  EXPECT_EQ(identity_version, std::string(NVIM_HERE_VERSION) + ".0");

  // The user's own rights, and no UI access: with it, Windows starts a
  // program only when it is signed and installed in a protected folder.
  const Element& level = element(assembly + L"/" + v3 + L"trustInfo/" + v3 + L"security/" + v3 +
                                 L"requestedPrivileges/" + v3 + L"requestedExecutionLevel");
  EXPECT_EQ(attribute(level, L"level"), "asInvoker");
  EXPECT_EQ(attribute(level, L"uiAccess"), "false");

  // The compatibility section's identifier of Windows 10 and Windows 11.
  const Element& supported =
      element(assembly + L"/urn:schemas-microsoft-com:compatibility.v1|compatibility" +
              L"/urn:schemas-microsoft-com:compatibility.v1|application" +
              L"/urn:schemas-microsoft-com:compatibility.v1|supportedOS");
  EXPECT_EQ(attribute(supported, L"Id"), "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");

  // Read only under this namespace; under any other it is silently ignored.
  const Element& long_paths =
      element(assembly + L"/" + v3 + L"application/" + v3 + L"windowsSettings/" +
              L"http://schemas.microsoft.com/SMI/2016/WindowsSettings|longPathAware");
  EXPECT_EQ(narrow(long_paths.text), "true");
}

}  // namespace

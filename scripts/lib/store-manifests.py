"""The checks of checks/check-store-manifests (its header says what they
want), run as

    store-manifests.py DIST BUILD SOURCE

Every rule is a row of one table: the manifest, the field (a path of keys
and list indices), and what the field must be: a JSON Schema for its value,
ABSENT where it must not be there, or a function of the value that names
what is wrong with it. The table is made from the facts the build and the
tree hold, so that a rule says exactly what this release must say.
"""

import hashlib
import json
import re
import shutil
import sys
import tempfile
import zipfile
from pathlib import Path

import jsonschema
import yaml

ABSENT = object()

SCOOP = "nvim-here.json"
WINGET_KINDS = ("version", "installer", "defaultLocale")

# The fields a Scoop manifest may hold at its top, as Scoop's own schema
# names them; Scoop refuses a manifest with others.
SCOOP_FIELDS = {
    "##", "_comment", "architecture", "autoupdate", "bin", "checkver", "cookie",
    "depends", "description", "env_add_path", "env_set", "extract_dir", "extract_to",
    "hash", "homepage", "innosetup", "installer", "license", "msi", "notes", "persist",
    "post_install", "pre_install", "psmodule", "shortcuts", "suggest", "uninstaller",
    "url", "version",
}

ADDRESS = re.compile(r"https?://[^\s'\"<>()\]]+")


def fail_usage(text):
    print(f"check-store-manifests: {text}", file=sys.stderr)
    sys.exit(2)


class Facts:
    """What the build and the tree say this release is."""

    def __init__(self, build, source):
        self.version = (build / "version").read_text().strip()
        cache = (build / "CMakeCache.txt").read_text()
        self.homepage = cache_value(cache, "CMAKE_PROJECT_HOMEPAGE_URL")
        self.editor = cache_value(cache, "NVIM_HERE_EDITOR")
        self.exe = (build / "shipped" / "nvim-here.exe").read_bytes()
        changelog = (source / "CHANGELOG.md").read_text()
        dated = re.search(rf"^## \[{re.escape(self.version)}\] - (\d{{4}}-\d{{2}}-\d{{2}})$",
                          changelog, re.M)
        self.date = dated.group(1) if dated else None
        # LICENSE says which licence it is on its first line.
        first = (source / "LICENSE").read_text().splitlines()[0].strip()
        self.licence = {"MIT License": "MIT"}.get(first)
        winget = (source / "packaging" / "winget" / "CMakeLists.txt").read_text()
        stated = re.search(r"^set\(NVIM_HERE_WINGET_MANIFEST_VERSION (\S+)\)$", winget, re.M)
        self.manifest_version = stated.group(1) if stated else None
        self.zip_name = f"nvim-here-{self.version}.zip"
        self.folder = f"nvim-here-{self.version}"
        self.release_url = f"{self.homepage}/releases/download/v{self.version}"
        self.readme_url = f"{self.homepage}/blob/v{self.version}/README.md"


def cache_value(cache, name):
    found = re.search(rf"^{name}:[A-Z]+=(.*)$", cache, re.M)
    if not found:
        fail_usage(f"the build's CMakeCache.txt has no {name}")
    return found.group(1)


class UniqueKeyLoader(yaml.SafeLoader):
    """YAML as winget reads it: a key given twice is an error, not the last
    one winning."""

    def construct_mapping(self, node, deep=False):
        seen = set()
        for key_node, _ in node.value:
            key = self.construct_object(key_node, deep=deep)
            if key in seen:
                raise yaml.constructor.ConstructorError(
                    None, None, f"{key!r} is given twice", key_node.start_mark)
            seen.add(key)
        return super().construct_mapping(node, deep)


def unique_pairs(pairs):
    keys = [key for key, _ in pairs]
    twice = sorted({key for key in keys if keys.count(key) > 1})
    if twice:
        raise ValueError(f"{', '.join(twice)} given twice")
    return dict(pairs)


def slugs(markdown):
    """The anchors GitHub gives README.md's headings, outside code blocks."""
    found, fence = set(), None
    for line in markdown.splitlines():
        opened = re.match(r"^\s*(`{3,}|~{3,})", line)
        if opened:
            if fence is None:
                fence = opened.group(1)
            elif line.strip().startswith(fence):
                fence = None
            continue
        heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if fence is None and heading:
            found.add(re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-"))
    return found


class Release:
    """What one release folder and README hold, read as users' tools read it."""

    def __init__(self, dist, readme, facts):
        self.facts = facts
        self.problems = []  # what could not be read at all
        self.docs = {}
        self.names = {}
        scoop = dist / SCOOP
        try:
            self.docs["scoop"] = json.loads(scoop.read_text(encoding="utf-8"),
                                            object_pairs_hook=unique_pairs)
            self.names["scoop"] = SCOOP
        except (OSError, ValueError) as error:
            self.problems.append(f"scoop: {SCOOP} is no JSON Scoop can read: {error}")
        for path in sorted(dist.glob("*.yaml")):
            try:
                doc = yaml.load(path.read_text(encoding="utf-8"), Loader=UniqueKeyLoader)
            except (OSError, yaml.YAMLError) as error:
                self.problems.append(f"winget: {path.name} is no YAML winget can read: {error}")
                continue
            kind = doc.get("ManifestType") if isinstance(doc, dict) else None
            if kind not in WINGET_KINDS:
                self.problems.append(f"winget: {path.name} is no manifest of winget's"
                                     f" (ManifestType {kind!r})")
            elif f"winget {kind}" in self.docs:
                self.problems.append(f"winget: {path.name} is a second {kind} manifest")
            else:
                self.docs[f"winget {kind}"] = doc
                self.names[f"winget {kind}"] = path.name
        for kind in WINGET_KINDS:
            if f"winget {kind}" not in self.docs:
                self.problems.append(f"winget {kind}: there is no such manifest in {dist}")
        zipped = dist / facts.zip_name
        self.zip_hash = hashlib.sha256(zipped.read_bytes()).hexdigest() if zipped.is_file() else None
        self.zip = {}
        if zipped.is_file():
            with zipfile.ZipFile(zipped) as archive:
                self.zip = {name: archive.read(name) for name in archive.namelist()
                            if not name.endswith("/")}
        else:
            self.problems.append(f"zip: there is no {facts.zip_name} in {dist}")
        sums = dist / "SHA256SUMS"
        self.sums = sums.read_text() if sums.is_file() else ""
        self.assets = {path.name for path in dist.iterdir() if path.is_file()}
        self.package = {}
        packages = sorted(dist.glob("nvim-here.*.nupkg"))
        if len(packages) == 1:
            with zipfile.ZipFile(packages[0]) as archive:
                self.package = {name: archive.read(name) for name in archive.namelist()}
        else:
            self.problems.append(f"package: {len(packages)} packages in {dist}, not one")
        self.readme = readme.read_text(encoding="utf-8")
        self.headings = slugs(self.readme)

    def launcher_at(self, inner):
        """What is wrong with INNER, a path inside the zip, as the launcher."""
        name = inner.replace("\\", "/")
        if name not in self.zip:
            return f"the zip holds no {name}"
        if self.zip[name] != self.facts.exe:
            return f"{name} in the zip is not the shipped nvim-here.exe"
        return None


def schema_problem(value, schema):
    errors = list(jsonschema.Draft7Validator(schema).iter_errors(value))
    return "; ".join(error.message for error in errors) or None


def field_rules(r):
    """The table: (manifest, field, what it must be, why)."""
    f = r.facts
    text = {"type": "string", "minLength": 1}
    same = lambda kind, key: {"const": r.docs.get(f"winget {kind}", {}).get(key)}
    hash_of_zip = lambda value: (None if isinstance(value, str) and value.lower() == r.zip_hash
                                 else f"{value!r} is not the zip's hash {r.zip_hash}")
    launcher = lambda value: r.launcher_at(value) if isinstance(value, str) else "no path"
    folder = lambda value: (r.launcher_at(f"{value}/nvim-here.exe") if isinstance(value, str)
                            else "no folder")

    def finds_version(value):
        # Scoop takes the first match; it must be this version, on the zip's line.
        found = re.search(value, r.sums) if isinstance(value, str) else None
        line = found and r.sums[r.sums.rfind("\n", 0, found.start()) + 1:].split("\n", 1)[0]
        if not found or found.group(1) != f.version or not line.endswith(f" {f.zip_name}"):
            return (f"on this release's SHA256SUMS it finds {found and found.group(1)!r} on the line"
                    f" [{line}], not {f.version} on the zip's")
        return None

    def finds_hash(value):
        # Scoop's own words: $sha256 a hash, $basename the file's name as it stands.
        if not isinstance(value, str):
            return "no pattern"
        pattern = value.replace("$sha256", "([a-fA-F0-9]{64})").replace("$basename", re.escape(f.zip_name))
        found = re.search(pattern, r.sums)
        if not found or found.group(1) != r.zip_hash:
            return f"on this release's SHA256SUMS it finds {found and found.group(1)!r}, not the zip's hash"
        return None

    def updates_to_this(value):
        if not isinstance(value, str) or value.replace("$version", f.version) != f"{f.release_url}/{f.zip_name}":
            return f"{value!r}, with $version {f.version}, is not this release's zip"
        return None

    def mentions(*wanted):
        def check(value):
            joined = "\n".join(value) if isinstance(value, list) else str(value)
            missing = [word for word in wanted if word not in joined]
            return f"it does not say {' or '.join(missing)}" if missing else None
        return check

    junction = f"{f.readme_url}#the-editors-path-is-fixed"
    rows = [
        ("scoop", "version", {"const": f.version}, "the release's version"),
        ("scoop", "description", text, "Scoop shows it"),
        ("scoop", "homepage", {"const": f.homepage}, "the project's address"),
        ("scoop", "license", {"const": f.licence}, "LICENSE's licence"),
        ("scoop", "url", {"const": f"{f.release_url}/{f.zip_name}"}, "the release's zip"),
        ("scoop", "hash", hash_of_zip, "the zip's hash"),
        ("scoop", "extract_dir", folder, "the zip's folder, which holds the launcher"),
        ("scoop", "env_add_path", {"const": "."}, "that folder itself on the PATH"),
        ("scoop", "bin", ABSENT, "a shim in front of the launcher would change Ctrl+C and the exit status"),
        ("scoop", "shortcuts", ABSENT, "a console launcher has no shortcut"),
        ("scoop", "notes", mentions("New-Item -ItemType Junction", "scoop prefix neovim", junction),
         "the junction to Scoop's Neovim by its real prefix"),
        ("scoop", "checkver/url", {"const": f"{f.homepage}/releases/latest/download/SHA256SUMS"},
         "the newest release's SHA256SUMS"),
        ("scoop", "checkver/regex", finds_version, "the version, from the zip's line of SHA256SUMS"),
        ("scoop", "autoupdate/url", updates_to_this, "the zip of the version found"),
        ("scoop", "autoupdate/hash/url", {"const": "$baseurl/SHA256SUMS"}, "that release's SHA256SUMS"),
        ("scoop", "autoupdate/hash/regex", finds_hash, "the zip's hash, from SHA256SUMS"),
        ("scoop", "autoupdate/extract_dir", {"const": "nvim-here-$version"}, "the zip's folder"),
        ("winget version", "PackageIdentifier",
         {"type": "string", "pattern": r"^[A-Za-z0-9-]{1,32}(\.[A-Za-z0-9-]{1,32}){1,7}$"},
         "Publisher.Package, as winget wants it"),
        ("winget version", "PackageVersion", {"const": f.version}, "the release's version"),
        ("winget version", "DefaultLocale", {"const": "en-US"}, "the locale manifest's"),
        ("winget version", "ManifestVersion", {"const": f.manifest_version},
         "packaging/winget's manifest version"),
        ("winget installer", "PackageIdentifier", same("version", "PackageIdentifier"), "the version manifest's"),
        ("winget installer", "PackageVersion", {"const": f.version}, "the release's version"),
        ("winget installer", "InstallerType", {"const": "zip"}, "the release's zip"),
        ("winget installer", "NestedInstallerType", {"const": "portable"}, "a program that needs no installer"),
        ("winget installer", "NestedInstallerFiles", {"type": "array", "minItems": 1, "maxItems": 1},
         "the launcher alone"),
        ("winget installer", "NestedInstallerFiles/0/RelativeFilePath", launcher,
         "the launcher, inside the zip"),
        ("winget installer", "NestedInstallerFiles/0/PortableCommandAlias", {"const": "nvim-here"},
         "the command users type"),
        ("winget installer", "ReleaseDate", {"type": "string", "const": f.date},
         "CHANGELOG.md's date, quoted so that YAML reads no date of its own"),
        ("winget installer", "Installers", {"type": "array", "minItems": 1, "maxItems": 1}, "the one zip"),
        ("winget installer", "Installers/0/Architecture", {"const": "x64"}, "the launcher's machine"),
        ("winget installer", "Installers/0/InstallerUrl", {"const": f"{f.release_url}/{f.zip_name}"},
         "the release's zip"),
        ("winget installer", "Installers/0/InstallerSha256", hash_of_zip, "the zip's hash"),
        ("winget installer", "ManifestVersion", same("version", "ManifestVersion"), "the version manifest's"),
        ("winget defaultLocale", "PackageIdentifier", same("version", "PackageIdentifier"),
         "the version manifest's"),
        ("winget defaultLocale", "PackageVersion", {"const": f.version}, "the release's version"),
        ("winget defaultLocale", "PackageLocale", same("version", "DefaultLocale"), "the version manifest's"),
        ("winget defaultLocale", "Publisher", {"type": "string", "minLength": 2}, "winget requires it"),
        ("winget defaultLocale", "PackageName", {"type": "string", "minLength": 2}, "winget requires it"),
        ("winget defaultLocale", "License", {"const": f.licence}, "LICENSE's licence"),
        ("winget defaultLocale", "LicenseUrl", {"const": f"{f.homepage}/blob/v{f.version}/LICENSE"},
         "LICENSE at the tag"),
        ("winget defaultLocale", "ShortDescription", {"type": "string", "minLength": 3, "maxLength": 256},
         "winget requires it"),
        ("winget defaultLocale", "InstallationNotes",
         mentions("New-Item -ItemType Junction", "C:\\Program Files\\Neovim", junction),
         "the junction to winget's Neovim"),
        ("winget defaultLocale", "ManifestVersion", same("version", "ManifestVersion"), "the version manifest's"),
    ]
    for kind in WINGET_KINDS:
        rows.append((f"winget {kind}", "ManifestType", {"const": kind}, "the file's kind"))
    return rows


def lookup(doc, field):
    for step in field.split("/"):
        if isinstance(doc, list) and step.isdigit() and int(step) < len(doc):
            doc = doc[int(step)]
        elif isinstance(doc, dict) and step in doc:
            doc = doc[step]
        else:
            return ABSENT
    return doc


def manifest_addresses(doc):
    if isinstance(doc, dict):
        for value in doc.values():
            yield from manifest_addresses(value)
    elif isinstance(doc, list):
        for value in doc:
            yield from manifest_addresses(value)
    elif isinstance(doc, str):
        yield from ADDRESS.findall(doc)


def address_problem(address, r):
    """What is wrong with an address of the project's in a text that ships:
    one that names a file or folder of the project or a release's asset must
    be at the tag (in Scoop's autoupdate, at v$version), and one of README.md
    must name a heading it has."""
    f = r.facts
    if not address.startswith(f"{f.homepage}/"):
        return None
    rest = address[len(f.homepage) + 1:]
    where = re.match(r"^(blob|tree|raw|releases/download)/([^/#]+)", rest)
    if where and where.group(2) not in (f"v{f.version}", "v$version"):
        return f"{address} is not at the tag v{f.version}"
    anchored = re.match(rf"^blob/v{re.escape(f.version)}/README\.md#(.+)$", rest)
    if anchored and anchored.group(1) not in r.headings:
        return f"{address}: README.md has no heading #{anchored.group(1)}"
    return None


def shipped_texts(r):
    """The texts the release ships that point users somewhere, and what each
    must point at: the zip's README.txt and the package's description,
    install script and VERIFICATION.txt."""
    f = r.facts
    zipped = lambda name: r.zip.get(f"{f.folder}/{name}", b"").decode("utf-8", "replace")
    packaged = lambda name: r.package.get(name, b"").decode("utf-8", "replace")
    return [
        ("zip: README.txt", zipped("README.txt")),
        ("package: the description", packaged("nvim-here.nuspec")),
        ("package: the install script's warning", packaged("tools/chocolateyInstall.ps1")),
        ("package: VERIFICATION.txt", packaged("tools/VERIFICATION.txt")),
    ]


def readme_lines(r):
    """README.md's PowerShell lines, comments and empty lines left out."""
    lines, fence = [], None
    for line in r.readme.splitlines():
        if fence is None:
            opened = re.match(r"^\s*(`{3,})\s*(powershell|pwsh|ps1)\s*$", line)
            fence = opened.group(1) if opened else None
        elif line.strip() == fence:
            fence = None
        elif line.strip() and not line.strip().startswith("#"):
            lines.append(line.strip())
    return lines


def findings(r):
    """Every rule's outcome: (passed, sentence)."""
    out = [(False, problem) for problem in r.problems]
    f = r.facts
    for manifest, field, want, why in field_rules(r):
        if manifest not in r.docs:
            continue
        value = lookup(r.docs[manifest], field)
        where = f"{manifest}: {field}"
        if want is ABSENT:
            out.append((value is ABSENT, f"{where}: absent ({why})" if value is ABSENT
                        else f"{where}: there, where {why}"))
            continue
        if value is ABSENT:
            out.append((False, f"{where}: missing ({why})"))
            continue
        problem = want(value) if callable(want) else schema_problem(value, want)
        out.append((problem is None, f"{where}: {why}" if problem is None else f"{where}: {why}: {problem}"))

    if "scoop" in r.docs:
        unknown = sorted(set(r.docs["scoop"]) - SCOOP_FIELDS)
        out.append((not unknown, f"scoop: fields Scoop knows, and no others"
                    + (f": not {', '.join(unknown)}" if unknown else "")))
    identifier = r.docs.get("winget version", {}).get("PackageIdentifier")
    locale = r.docs.get("winget defaultLocale", {}).get("PackageLocale")
    for kind, suffix in (("version", ""), ("installer", ".installer"), ("defaultLocale", f".locale.{locale}")):
        if f"winget {kind}" in r.names:
            name, wanted = r.names[f"winget {kind}"], f"{identifier}{suffix}.yaml"
            out.append((name == wanted, f"winget {kind}: named {name}" + ("" if name == wanted
                        else f", where winget's community repository names it {wanted}")))
    for manifest, doc in sorted(r.docs.items()):
        bad = [problem for problem in (address_problem(a, r) for a in manifest_addresses(doc)) if problem]
        out.append((not bad, f"{manifest}: its addresses at the tag, README's at its headings"
                    + (f": {'; '.join(bad)}" if bad else "")))

    # What ships points at what ships.
    for what, text in shipped_texts(r):
        addresses = ADDRESS.findall(text)
        bad = [problem for problem in (address_problem(a, r) for a in addresses) if problem]
        if what != "package: VERIFICATION.txt" and not any(
                a.startswith(f"{f.readme_url}#") for a in addresses):
            bad.append(f"no address of README.md at v{f.version} with a heading of it")
        out.append((not bad, f"{what}: its addresses at the tag, README's at its headings"
                    + (f": {'; '.join(bad)}" if bad else "")))
    verification = dict(shipped_texts(r))["package: VERIFICATION.txt"]
    named = sorted(set(re.findall(r"(?<![\w\\])(?:\.\\)?tools\\[\w\\.-]+|(?<![\w\\])\.\\[\w\\.-]+",
                                  verification)))
    strays = [path for path in named if path.removeprefix(".\\").replace("\\", "/") not in r.package]
    out.append((bool(named) and not strays, "package: VERIFICATION.txt names "
                + (", ".join(named) or "no file") + (f", and the package has no {', '.join(strays)}"
                                                    if strays else ", each a file of the package")))

    # README.md's install lines name what the release publishes.
    lines = readme_lines(r)
    scoop_lines = [line for line in lines if line.startswith("scoop install ")]
    wanted = f"scoop install {f.homepage}/releases/latest/download/{SCOOP}"
    out.append((scoop_lines == [wanted] and SCOOP in r.assets,
                f"README: its Scoop line installs the newest release's {SCOOP}"
                + ("" if scoop_lines == [wanted] else f": {scoop_lines}, not [{wanted}]")))
    winget_ids = sorted({word for line in lines if line.startswith("winget ")
                         for word in re.findall(r"--id\s+(\S+)", line)})
    out.append((winget_ids == [identifier], f"README: its winget lines name {identifier}"
                + ("" if winget_ids == [identifier] else f", not {winget_ids}")))
    for script in ("add-to-path.cmd", "remove-from-path.cmd"):
        inner = f"{f.folder}\\setup\\{script}"
        uses = [line for line in lines if inner in line]
        there = inner.replace("\\", "/") in r.zip
        out.append((bool(uses) and there, f"README: its zip block runs {inner}"
                    + ("" if uses else ", or no line names it") + ("" if there else ", which the zip lacks")))
    unpacks = [line for line in lines if line.startswith("Expand-Archive ")]
    out.append((any(f.zip_name in line for line in unpacks), f"README: its zip block unpacks {f.zip_name}"
                + ("" if unpacks else ": no Expand-Archive line")))
    return out


# The faults that the rules must find, each planted alone into a scratch
# copy of what was read: (what, plant, a finding that must say).
def edit(name, old, new):
    def plant(dist, readme):
        path = readme if name == "README.md" else dist / name
        text = path.read_text(encoding="utf-8")
        if old not in text:
            raise ValueError(f"{name} holds no {old!r}")
        path.write_text(text.replace(old, new, 1), encoding="utf-8")
    return plant


def edit_scoop(change):
    def plant(dist, readme):
        doc = json.loads((dist / SCOOP).read_text())
        change(doc)
        (dist / SCOOP).write_text(json.dumps(doc, indent=4))
    return plant


def rezip(archive, change):
    def plant(dist, readme):
        path = dist / archive(dist)
        with zipfile.ZipFile(path) as old:
            entries = {name: old.read(name) for name in old.namelist()}
        change(entries)
        with zipfile.ZipFile(path, "w") as new:
            for name, data in entries.items():
                new.writestr(name, data)
    return plant


def faults(f):
    zip_name = lambda dist: f.zip_name
    package_name = lambda dist: sorted(dist.glob("nvim-here.*.nupkg"))[0].name
    flipped = lambda h: h[:-1] + ("0" if h[-1] != "0" else "1")
    installer = "nvim-here.nvim-here.installer.yaml"
    locale = "nvim-here.nvim-here.locale.en-US.yaml"
    folder = f.folder
    return [
        ("a wrong hash in Scoop's manifest",
         edit_scoop(lambda doc: doc.update(hash=flipped(doc["hash"]))), "scoop: hash: the zip's hash:"),
        ("a wrong hash in winget's installer", edit(installer, "InstallerSha256: '", "InstallerSha256: 'f"),
         "winget installer: Installers/0/InstallerSha256: the zip's hash:"),
        ("winget's path inside the zip without the zip's folder",
         edit(installer, f"{folder}\\nvim-here.exe", "nvim-here.exe"),
         "winget installer: NestedInstallerFiles/0/RelativeFilePath: the launcher, inside the zip: the zip holds no"),
        ("Scoop's extract_dir naming another folder",
         edit_scoop(lambda doc: doc.update(extract_dir=f"{folder}/setup")),
         "scoop: extract_dir: the zip's folder, which holds the launcher: the zip holds no"),
        ("a zip whose nvim-here.exe is another file",
         rezip(zip_name, lambda entries: entries.update({f"{folder}/nvim-here.exe": b"MZ"})),
         "is not the shipped nvim-here.exe"),
        ("a bin entry in Scoop's manifest", edit_scoop(lambda doc: doc.update(bin="nvim-here.exe")),
         "scoop: bin: there, where a shim"),
        ("Scoop's manifest without its hash", edit_scoop(lambda doc: doc.pop("hash")),
         "scoop: hash: missing"),
        ("winget's locale manifest without the licence", edit(locale, "License: MIT\n", ""),
         "winget defaultLocale: License: missing"),
        ("winget's installer without InstallerType", edit(installer, "InstallerType: zip\n", ""),
         "winget installer: InstallerType: missing"),
        ("a field Scoop does not know", edit_scoop(lambda doc: doc.update(shim=False)),
         "scoop: fields Scoop knows, and no others: not shim"),
        ("a date YAML reads as a date", edit(installer, f"ReleaseDate: '{f.date}'", f"ReleaseDate: {f.date}"),
         "winget installer: ReleaseDate:"),
        ("a key given twice", edit(installer, "InstallerType: zip\n", "InstallerType: zip\nInstallerType: exe\n"),
         "is no YAML winget can read"),
        ("another version in winget's locale manifest",
         edit(locale, f"PackageVersion: '{f.version}'", "PackageVersion: '9.9.9'"),
         "winget defaultLocale: PackageVersion:"),
        ("the licence's address at the main branch", edit(locale, f"/blob/v{f.version}/LICENSE", "/blob/main/LICENSE"),
         "winget defaultLocale: LicenseUrl"),
        ("a checkver pattern that finds the test bundle's version",
         edit_scoop(lambda doc: doc["checkver"].update(regex="nvim-here-tests-([\\d.]+)\\.zip")),
         "scoop: checkver/regex"),
        ("a file named otherwise than winget's community repository names it",
         lambda dist, readme: (dist / installer).rename(dist / "installer.yaml"),
         "winget installer: named installer.yaml"),
        ("README without the heading the notes point at",
         edit("README.md", "## The editor's path is fixed", "## The path"),
         "README.md has no heading #the-editors-path-is-fixed"),
        ("VERIFICATION.txt naming the launcher where the package has none",
         rezip(package_name, lambda entries: entries.update({
             "tools/VERIFICATION.txt": entries["tools/VERIFICATION.txt"].replace(
                 b"tools\\bin\\nvim-here.exe", b"tools\\nvim-here.exe")})),
         "the package has no"),
        ("a package description that names no address of README",
         rezip(package_name, lambda entries: entries.update({
             "nvim-here.nuspec": re.sub(rb"https://[^\s<]*README\.md#[\w-]+", b"README.md",
                                        entries["nvim-here.nuspec"])})),
         "package: the description: its addresses at the tag, README's at its headings: no address"),
        ("README's Scoop line naming another manifest",
         edit("README.md", f"/download/{SCOOP}", "/download/scoop.json"),
         "README: its Scoop line installs"),
        ("README's zip block for another version",
         edit("README.md", f"{folder}\\setup\\add-to-path.cmd", "nvim-here-9.9.9\\setup\\add-to-path.cmd"),
         f"README: its zip block runs {folder}\\setup\\add-to-path.cmd, or no line names it"),
    ]


def main():
    if len(sys.argv) != 4:
        fail_usage("usage: store-manifests.py DIST BUILD SOURCE")
    dist, build, source = (Path(argument).resolve() for argument in sys.argv[1:])
    facts = Facts(build, source)
    failed = 0
    for passed, sentence in findings(Release(dist, source / "README.md", facts)):
        if passed:
            print(f"ok: {sentence}")
        else:
            print(f"FAILED: {sentence}", file=sys.stderr)
            failed += 1

    # The table of planted faults, each on a scratch copy of the folder.
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        for what, plant, expected in faults(facts):
            copy_dist, copy_readme = scratch / "dist", scratch / "README.md"
            shutil.rmtree(copy_dist, ignore_errors=True)
            shutil.copytree(dist, copy_dist)
            shutil.copyfile(source / "README.md", copy_readme)
            try:
                plant(copy_dist, copy_readme)
            except (OSError, ValueError, KeyError, IndexError) as error:
                print(f"FAILED: planted {what}: could not be planted: {error}", file=sys.stderr)
                failed += 1
                continue
            found = [sentence for passed, sentence in findings(Release(copy_dist, copy_readme, facts))
                     if not passed]
            if any(expected in sentence for sentence in found):
                print(f"ok: planted {what}: caught")
            else:
                print(f"FAILED: planted {what}: not caught as \"{expected}\"; the rules found:"
                      f" {found or 'nothing'}", file=sys.stderr)
                failed += 1
    if failed:
        print(f"check-store-manifests: {failed} check(s) failed", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

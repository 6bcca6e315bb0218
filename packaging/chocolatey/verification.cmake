# cmake -DEXECUTABLE=... -DTEMPLATE=... -DOUTPUT=... -P verification.cmake:
# VERIFICATION.txt with the shipped file's hash in place of %SHA256%.
file(SHA256 "${EXECUTABLE}" hash)
file(READ "${TEMPLATE}" text)
string(REPLACE "%SHA256%" "${hash}" text "${text}")
file(WRITE "${OUTPUT}" "${text}")

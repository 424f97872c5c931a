#!/usr/bin/env bash
# Signing the Windows release: with a throwaway certificate authority and a code-signing
# certificate of it (its key behind a password, read from a file), scripts/build-windows signs
# the exe, its console companion and the installer, and all verify against that authority; a byte changed after
# signing fails the verification. Without a certificate the build says it is unsigned, and
# neither file carries a signature.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
version=$(sed -nE 's/^project\(zentrove VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Zentrove test authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
head -c 24 /dev/urandom | base64 >password
openssl req -newkey rsa:2048 -keyout signer.key -passout file:password -out signer.csr \
    -subj "/CN=Zentrove test signer" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext \
    -out signer.pem 2>/dev/null
cd - >/dev/null

# The exe and zentrove.com as shipped (from the zip) and the installer.
files() {  # files FOLDER: extracts the zip's programs beside them, prints the three paths
    python3 - "$1/zentrove-$version-win64.zip" "$1" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for name in ("zentrove.exe", "zentrove.com"):
    open(f"{sys.argv[2]}/{name}", "wb").write(z.read(f"zentrove/{name}"))
PY
    echo "$1/zentrove.exe" "$1/zentrove.com" "$1/zentrove-$version-win64-setup.exe"
}
verify() { osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >"$work/verify.log" 2>&1; }

says=$(ZENTROVE_SIGN_CERT=$work/signer.pem ZENTROVE_SIGN_KEY=$work/signer.key ZENTROVE_SIGN_PASSWORD_FILE=$work/password \
    scripts/build-windows "$work/signed" 2>&1) || fail "the signed build: $says"
grep -q "^signing the exe and the installer (SHA-256)" <<<"$says" || fail "the signed build says: $says"
for f in $(files "$work/signed"); do
    verify "$f" || fail "$(basename "$f") does not verify: $(cat "$work/verify.log")"
    grep -q "^Message digest algorithm *: SHA256" "$work/verify.log" || fail "$(basename "$f"): not SHA-256: $(cat "$work/verify.log")"
    # A byte of the program's code changed after signing.
    cp "$f" "$work/changed"
    printf '\x5a' | dd of="$work/changed" bs=1 seek=4096 conv=notrunc status=none
    ! verify "$work/changed" || fail "$(basename "$f") still verifies with a byte changed"
done

says=$(env -u ZENTROVE_SIGN_PKCS12 -u ZENTROVE_SIGN_CERT -u ZENTROVE_SIGN_KEY scripts/build-windows "$work/unsigned" 2>&1) ||
    fail "the unsigned build: $says"
grep -q "^unsigned: no certificate given" <<<"$says" || fail "the unsigned build does not say so: $says"
for f in $(files "$work/unsigned"); do
    ! verify "$f" || fail "$(basename "$f") of the unsigned build verifies"
    grep -qi "no signature" "$work/verify.log" || fail "$(basename "$f") of the unsigned build: $(cat "$work/verify.log")"
done
echo "signing: the exe, zentrove.com and the installer signed and verified; a changed byte fails; unsigned without a certificate"

#!/usr/bin/env bash
# scripts/release --from-dist over what the package and Windows stages left in dist/, signed
# with a throwaway key: the sums and the signature verify; a file changed after the release
# fails the sums, a changed SHA256SUMS the signature. Unsigned, no signature is left. The
# source archive is HEAD's files under zentrove-<version>/. Run from scripts/test after
# tests/package/check_package.sh and scripts/build-windows.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*"; exit 1; }
source scripts/packages.sh
scripts/deps.sh "${RELEASE_PACKAGES[@]}"
version=$(sed -nE 's/^project\(zentrove VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
cleanup() { gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
install -d -m 0700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Zentrove release check <release-check@zentrove.invalid>' ed25519 sign 1d 2>/dev/null ||
    fail "no throwaway key"
key=$(gpg --list-keys --with-colons 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')

out=$(scripts/release --from-dist --key "$key" 2>&1) || fail "scripts/release: $out"
files=("zentrove_${version}_$(dpkg --print-architecture).deb" "zentrove-$version-win64.zip" \
       "zentrove-$version-win64-setup.exe" "zentrove-$version.tar.gz")
[ "$(cut -d' ' -f3 dist/SHA256SUMS)" = "$(printf '%s\n' "${files[@]}")" ] || fail "SHA256SUMS lists: $(cat dist/SHA256SUMS)"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
gpg --verify dist/SHA256SUMS.asc dist/SHA256SUMS 2>"$work/verify" || fail "gpg --verify: $(cat "$work/verify")"
grep -q '^-----BEGIN PGP SIGNATURE-----$' dist/SHA256SUMS.asc || fail "the signature is not ASCII-armoured"

# The source archive: exactly HEAD's files, under zentrove-<version>/.
diff <(tar -tzf "dist/zentrove-$version.tar.gz" | grep -v '/$' | sed "s:^zentrove-$version/::" | LC_ALL=C sort) \
     <(git ls-tree -r --name-only HEAD | LC_ALL=C sort) >"$work/diff" || fail "the source archive is not HEAD's files: $(cat "$work/diff")"

# Tampered copies: a byte added to a release file; a sum changed in SHA256SUMS.
mkdir "$work/copy"
cp dist/SHA256SUMS dist/SHA256SUMS.asc "${files[@]/#/dist/}" "$work/copy/"
printf 'x' >>"$work/copy/zentrove-$version.tar.gz"
(cd "$work/copy" && sha256sum --quiet -c SHA256SUMS) >/dev/null 2>&1 && fail "sha256sum -c passes a changed file"
sed -i "1s/^[0-9a-f]*/$(printf '%064d' 0)/" "$work/copy/SHA256SUMS"
cmp -s dist/SHA256SUMS "$work/copy/SHA256SUMS" && fail "the SHA256SUMS copy was not changed"
gpg --verify "$work/copy/SHA256SUMS.asc" "$work/copy/SHA256SUMS" >/dev/null 2>&1 && fail "gpg --verify passes a changed SHA256SUMS"

# Unsigned: the signature of the signed run does not stay beside sums it no longer matches.
out=$(RELEASE_KEY='' scripts/release --from-dist 2>&1) || fail "scripts/release unsigned: $out"
grep -q '^unsigned' <<<"$out" || fail "scripts/release does not say it is unsigned: $out"
[ ! -e dist/SHA256SUMS.asc ] || fail "SHA256SUMS.asc is left from the signed run"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS, unsigned"
# A key that is not there fails, and leaves no signature.
scripts/release --from-dist --key 0000000000000000000000000000000000000000 >/dev/null 2>&1 && fail "signed with a key that does not exist"
[ ! -e dist/SHA256SUMS.asc ] || fail "a signature is left after signing failed"
echo "release: ok"

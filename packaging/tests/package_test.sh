#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks what it holds and
# its dependencies, runs a program from an extracted copy, and validates the
# metadata with the tools that are installed (lintian: no error findings).
#   package_test.sh BUILD_DIR CPACK
set -euo pipefail
build="$1"
cpack="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack did not make the package"; }
mapfile -t debs < <(find "$work/out" -maxdepth 1 -name 'sorvane_*.deb')
[[ ${#debs[@]} -eq 1 ]] || fail "expected one sorvane_<version>_<arch>.deb, found ${#debs[@]}"
deb="${debs[0]}"
arch="$(dpkg --print-architecture)"
# The version names the commit (date, time, hash), so that a later one sorts
# higher and can be installed over it.
[[ "$(basename "$deb")" =~ ^sorvane_([0-9]+\.[0-9]+\.[0-9]+)(\+git[0-9]{8}\.[0-9]{6}\.[0-9a-f]{7,})?_${arch}\.deb$ ]] ||
  fail "package name $(basename "$deb")"
upstream="${BASH_REMATCH[1]}"
package_version="$(dpkg-deb -f "$deb" Version)"
if git -C "$(dirname "$0")" rev-parse HEAD >/dev/null 2>&1; then
  # The commit the build was configured at: HEAD, or one before it when a
  # commit came after the last build (the next build configures anew).
  hash="${package_version##*.}"
  git -C "$(dirname "$0")" merge-base --is-ancestor "$hash" HEAD 2>/dev/null ||
    fail "version $package_version does not name a commit of this checkout's history"
  dpkg --compare-versions "$package_version" gt "${upstream}+git20000101.000000.0000000" ||
    fail "version $package_version sorts below an older commit's"
fi
# Debian shows a continuation line that starts with two blanks as is.
if dpkg-deb -f "$deb" Description | tail -n +2 | grep -q '^  '; then
  fail "the Description's continuation lines start with two blanks"
fi
# No maintainer script: the private libraries need no ldconfig.
if dpkg-deb -I "$deb" | grep -qE '(postinst|postrm|preinst|prerm)'; then
  fail "the package has maintainer scripts"
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/sorvane /usr/bin/quendal /usr/bin/sorvane-cli /usr/bin/quendal-cli \
    /usr/share/applications/sorvane.desktop /usr/share/applications/quendal.desktop \
    /usr/share/icons/hicolor/scalable/apps/sorvane.svg /usr/share/icons/hicolor/scalable/apps/quendal.svg \
    /usr/share/mime/packages/sorvane.xml \
    /usr/share/metainfo/io.github.sorvane.Sorvane.metainfo.xml \
    /usr/share/metainfo/io.github.sorvane.Quendal.metainfo.xml \
    /usr/share/man/man1/sorvane.1.gz /usr/share/man/man1/quendal.1.gz \
    /usr/share/man/man1/sorvane-cli.1.gz /usr/share/man/man1/quendal-cli.1.gz \
    /usr/share/bash-completion/completions/sorvane-cli \
    /usr/share/bash-completion/completions/quendal-cli \
    /usr/share/doc/sorvane/copyright /usr/share/doc/sorvane/changelog.gz; do
  grep -qxF "$path" "$work/contents" || fail "$path is not in the package"
done
for size in 16 32 48 64 128 256; do
  for app in sorvane quendal; do
    grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/$app.png" "$work/contents" ||
      fail "no $size pixel icon of $app"
  done
done
# Nothing of the build's own: no tests, benchmarks or the demo generator.
if grep -E '_test|bench_|sorvane-demo|fuzz' "$work/contents"; then
  fail "the package holds build-only programs"
fi

depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$work/root"
# One version everywhere: the four programs, the package, the AppStream releases.
for program in sorvane quendal sorvane-cli quendal-cli; do
  printed="$(QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/$program" --version)"
  [[ "$printed" == *" $upstream" ]] || fail "$program --version printed $printed, not $upstream"
done
for metainfo in "$work"/root/usr/share/metainfo/*.xml; do
  grep -q "<release version=\"$upstream\"" "$metainfo" || fail "$metainfo names another release"
done
for entry in "$work"/root/usr/share/applications/*.desktop; do
  grep -qx 'MimeType=text/x-sorvane-detect;' "$entry" || fail "$entry opens no detect file"
  grep -q '^Keywords=' "$entry" || fail "$entry has no Keywords"
done
# The file type is read by the desktop's database, and finds a detect file.
if command -v update-mime-database >/dev/null; then
  cp -r "$work/root/usr/share/mime" "$work/mime"
  update-mime-database "$work/mime" || fail "update-mime-database refused the file type"
  grep -q 'text/x-sorvane-detect' "$work/mime/magic" || fail "the file type has no content rule"
fi
version="$("$work/root/usr/bin/sorvane-cli" --version)"
[[ "$version" == "sorvane-cli "* ]] || fail "packed sorvane-cli --version printed: $version"
# The packed export finds its picture library below the packed /usr/lib.
grep -qE '^/usr/lib/[a-z0-9_]+-linux-[a-z0-9_]+/sorvane/libsorvane-cli-pictures\.so$' "$work/contents" ||
  fail "the picture library of sorvane-cli is not in the package"
printf '\xE0\xE1\xE2\xE3' >"$work/flash.bin"
printf '"[G]"\r\n"{A}"\r\n"E0E1E2E3"\r\n"2"\r\n' >"$work/detect.txt"
"$work/root/usr/bin/sorvane-cli" export "$work/flash.bin" "$work/detect.txt" "$work/pictures" \
  >"$work/export.log" 2>&1 || { cat "$work/export.log" >&2; fail "packed sorvane-cli export"; }
[[ -f "$work/pictures/2.bmp" ]] || fail "packed sorvane-cli export wrote no bitmap"
version="$("$work/root/usr/bin/quendal-cli" --version)"
[[ "$version" == "quendal-cli "* ]] || fail "packed quendal-cli --version printed: $version"
# The packed strip runs from the same picture library, the one of both
# programs.
if grep -q 'libquendal-cli-pictures' "$work/contents"; then
  fail "the package holds a picture library of quendal-cli's own"
fi
"$work/root/usr/bin/quendal-cli" strip "$work/flash.bin" --width 2 --out "$work/strip.png" \
  >"$work/strip.log" 2>&1 || { cat "$work/strip.log" >&2; fail "packed quendal-cli strip"; }
[[ "$(head -c 8 "$work/strip.png" | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] ||
  fail "packed quendal-cli strip wrote no PNG"
for program in sorvane quendal sorvane-cli quendal-cli; do
  if readelf -S "$work/root/usr/bin/$program" | grep -qE '\.(symtab|debug_info)'; then
    fail "$program is not stripped"
  fi
done

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.xml ||
    fail "appstreamcli validate"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work"/root/usr/share/applications/*.desktop || fail "desktop-file-validate"
fi
if command -v lintian >/dev/null; then
  # Root runs the test here; lintian refuses nothing for that.
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
fi
echo "package ok: $(basename "$deb")"

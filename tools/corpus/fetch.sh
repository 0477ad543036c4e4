#!/usr/bin/env bash
# Fetches the real Debian packages the picture corpus is cut from and unpacks
# them into a cache outside the repository:
#
#   tools/corpus/fetch.sh [CACHE]      (default /work/cache/corpus)
#
# CACHE/debs holds the .deb files, CACHE/root/<package>_<arch> what each one
# unpacks to. Code packages come for armhf (Thumb-2 code) and armel (ARM code);
# the foreign architectures are added only for the download and removed again
# afterwards, whether the download worked or not. Packages already in
# CACHE/debs are not fetched again.
#
# Which package goes to the tuning part and which to the validation part is
# build_images.py's business; this script fetches both.
set -euo pipefail

CACHE="${1:-/work/cache/corpus}"
DEBS="$CACHE/debs"
ROOT="$CACHE/root"
mkdir -p "$DEBS" "$ROOT"

# Code, data, compressed members and message catalogues (for armhf and armel).
CODE_PACKAGES=(libbz2-1.0 liblzma5 libzstd1 libgmp10 coreutils grep
               libxml2 libmpfr6 libpcre2-8-0 libncursesw6 sed libgcrypt20 tar)
# Pictures: bitmap fonts (PCF, PSF, .hex) and 1-bit X bitmaps; architecture "all".
# (tix and openbox are built for amd64: only their X bitmaps are used.)
PICTURE_PACKAGES=(xfonts-100dpi console-data xfonts-efont-unicode tk8.6-doc tix bwidget
                  xfonts-terminus unifont xfonts-jmk openbox blt-demo)
ARCHES=(armhf armel)

# Downloads into the cache as root, which the unprivileged download user may not write.
APT=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -o Acquire::Retries=3
     -o APT::Sandbox::User=root)

have_deb() { compgen -G "$DEBS/${1}_*_${2}.deb" >/dev/null; }

added=()
cleanup() {
  local arch
  for arch in "${added[@]}"; do
    dpkg --remove-architecture "$arch" || true
  done
  if [[ ${#added[@]} -gt 0 ]]; then
    "${APT[@]}" update -qq || true
  fi
}
trap cleanup EXIT

need_foreign=0
for arch in "${ARCHES[@]}"; do
  for pkg in "${CODE_PACKAGES[@]}"; do
    have_deb "$pkg" "$arch" || need_foreign=1
  done
done

if [[ $need_foreign -eq 1 ]]; then
  for arch in "${ARCHES[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
      added+=("$arch")
    fi
  done
  "${APT[@]}" update -qq
  for arch in "${ARCHES[@]}"; do
    for pkg in "${CODE_PACKAGES[@]}"; do
      have_deb "$pkg" "$arch" && continue
      (cd "$DEBS" && "${APT[@]}" download -qq "$pkg:$arch")
    done
  done
fi

for pkg in "${PICTURE_PACKAGES[@]}"; do
  have_deb "$pkg" "*" && continue
  (cd "$DEBS" && "${APT[@]}" download -qq "$pkg")
done

# Unpack each .deb once, into a folder named after the package and its architecture.
for deb in "$DEBS"/*.deb; do
  name="$(basename "$deb" .deb)"
  pkg="${name%%_*}"
  arch="${name##*_}"
  target="$ROOT/${pkg}_${arch}"
  [[ -d "$target" ]] && continue
  mkdir -p "$target.part"
  dpkg-deb -x "$deb" "$target.part"
  mv "$target.part" "$target"
done
echo "unpacked $(ls "$ROOT" | wc -l) packages into $ROOT"

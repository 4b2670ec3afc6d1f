#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need,
# and only those that are missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools libgl-dev
      libgtest-dev libgmock-dev
      fonts-dejavu-core fonts-dejavu-extra xvfb
      clang libclang-rt-14-dev
      libxlsxwriter-dev unzip libreoffice-dev
      qt6-translations-l10n xdg-utils)
# Run time: qt6-translations-l10n gives Qt's own buttons and file dialogs in
# Russian; xdg-utils opens the exported workbook in the desktop's program.
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
missing=()
for p in "${pkgs[@]}"; do
  installed "$p" || missing+=("$p")
done
# The Calc export and its tests need an office that can show a document in
# a window (the tests give it a virtual display): the -nogui office crashes
# on a visible document. The two Calc packages exclude each other, so one
# that is already there is left alone.
if ! installed libreoffice-calc && ! installed libreoffice-calc-nogui; then
  missing+=(libreoffice-calc)
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

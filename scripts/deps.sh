#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config git libgtest-dev libgmock-dev
      libsqlite3-dev sqlite3 libicu-dev libxml2-dev clang clang-format clang-tidy qt6-base-dev
      unixodbc-dev tdsodbc freetds-bin
      xvfb fonts-dejavu-core universal-ctags)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"

# Installs the Debian packages named as arguments that are not installed yet, as on a fresh machine.
#
# Sourced by the scripts that CI runs, so that each of them also works on its
# own: `. tests/install_missing.sh PACKAGE...` from the repository's root.
# The package lists are read once (apt-get update) only when something is missing.
missing=()
for package in $(printf '%s\n' "$@" | sort -u); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

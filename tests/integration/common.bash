# Shared by the integration scripts (sourced, not a test of its own).
# Every script is run as: bash <script> <path of kavrin-host> <path of the .vst3 bundle>.

host="${1:?usage: $0 <kavrin-host> <bundle.vst3>}"
bundle="${2:?usage: $0 <kavrin-host> <bundle.vst3>}"
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

[ -x "$host" ] || { echo "FAIL: no host tool at $host"; exit 1; }
[ -d "$bundle" ] || { echo "FAIL: no bundle at $bundle"; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The shell's python3 may be any interpreter; only the standard library is used.
py() { python3 "$@"; }

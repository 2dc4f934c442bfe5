# hot-paths-inputs.sh: a scratch folder with the hot paths' programs and their input, written by
# make-input.py (sourced from the checkout's root after peer-interpreters.sh): sets $scratch,
# removed at exit, and moves into it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp bench/hot-paths/* "$scratch"
cd "$scratch"
"$python" make-input.py

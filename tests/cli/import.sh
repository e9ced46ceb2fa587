#!/usr/bin/env bash
# corvex-cli import and export-entries on small exports written here: each
# format recognised and imported, equal entries skipped, --dry-run saving
# nothing, refusals, and our CSV read back into an empty vault as the same
# entries.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pw() { printf 'secret123\n'; }
c() { "$cli" "$@" --password-stdin < <(pw); }
pw | "$cli" create v.kdx --password-stdin >/dev/null || fail "create"

printf 'Group,Title,Username,Password,URL,Notes,TOTP\r\n"Root/Work","Mail, main",ann,pw1,https://mail.example,"a\nb",otpauth://x\r\nRoot,Bank,bob,pw2,,,\r\n' > keepassxc.csv
printf 'folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\nSocial,,login,Chat,,"pin: 1",0,https://chat.example,carol,pw3,\n,,card,Visa,,,0,,,,\n' > bitwarden.csv
printf '{"encrypted":false,"folders":[{"id":"f1","name":"Shop"}],"items":[{"type":1,"name":"Store","folderId":"f1","notes":null,"login":{"username":"dan","password":"pw4","uris":[{"uri":"https://store.example"}],"totp":null}}]}' > bitwarden.json
printf 'name,url,username,password,note\nsite,https://site.example,erin,pw5,\n' > chrome.csv
printf '"url","username","password","httpRealm","formActionOrigin","guid","timeCreated","timeLastUsed","timePasswordChanged"\n"https://fox.example","frank","pw6",,"https://fox.example","{1}","1","1","1"\n' > firefox.csv
printf 'Notes,PASSWORD,Title,User Name\nn,pw7,Plain,gina\n"broken,pw8\n' > plain.csv

# file format expected-title
while read -r file format title; do
    out=$(c import v.kdx "$file" --json 2>/dev/null) || fail "$file: import exit $?"
    [[ $out == *"\"format\" : \"$format\""* ]] || fail "$file: format not $format: $out"
    c entries v.kdx | grep -q "$title" || fail "$file: no entry $title"
done <<'ROWS'
keepassxc.csv keepassxc Mail, main
bitwarden.csv bitwarden-csv Chat
bitwarden.json bitwarden-json Store
chrome.csv chrome site
firefox.csv firefox fox.example
plain.csv csv Plain
ROWS
c groups v.kdx | grep -q "Work" || fail "KeePassXC group Work not created"
c show v.kdx --title "Mail, main" --json | grep -q 'TOTP: otpauth://x' || fail "TOTP not in the note"

# Again: everything is already there.
out=$(c import v.kdx keepassxc.csv) || fail "second import exit $?"
[[ $out == *"0 entries and 0 groups to add, 2 entries already present"* ]] || fail "second import: $out"
# The unreadable row and the card are listed with their lines.
out=$(c import v.kdx plain.csv --dry-run)
[[ $out == *"line 3:"* ]] || fail "plain: no line 3 problem: $out"
out=$(c import v.kdx bitwarden.csv --dry-run)
[[ $out == *"line 3: a card item"* ]] || fail "bitwarden: card not listed: $out"

# --dry-run saves nothing.
before=$(sha256sum < v.kdx)
printf 'title,password\nnew,pw9\n' > new.csv
out=$(c import v.kdx new.csv --dry-run) || fail "dry run exit $?"
[[ $out == *"1 entries and 0 groups to add"* && $out == *"nothing saved"* ]] || fail "dry run: $out"
[[ $(sha256sum < v.kdx) == "$before" ]] || fail "dry run changed the vault"

# Refusals: not UTF-8, not an export, an encrypted export, a bad format name.
printf 'title,password\nnaïve,pw\n' | iconv -f UTF-8 -t LATIN1 > latin1.csv
out=$(c import v.kdx latin1.csv 2>&1); rc=$?
[[ $rc == 1 && $out == *"not UTF-8"* ]] || fail "latin1: exit $rc: $out"
printf 'just some text\n' > text.txt
out=$(c import v.kdx text.txt 2>&1); rc=$?
[[ $rc == 1 && $out == *"not a known export"* ]] || fail "text: exit $rc: $out"
printf '{"encrypted":true,"items":[]}' > enc.json
c import v.kdx enc.json >/dev/null 2>&1 && fail "encrypted export imported"
c import v.kdx new.csv --format nope >/dev/null 2>&1; [[ $? == 2 ]] || fail "unknown format not a usage error"
[[ $(sha256sum < v.kdx) == "$before" ]] || fail "a refusal changed the vault"

# Under a group.
gid=$(c add-group v.kdx --parent 1 Imported)
c import v.kdx chrome.csv --group "$gid" >/dev/null 2>&1 || fail "import under group"
c entries v.kdx --group "$gid" | grep -q site || fail "entry not under the target group"

# The way out and back: export-entries, import into an empty vault.
c add-entry v.kdx --title 'q "uoted", x' --note $'multi\nline' >/dev/null
c export-entries v.kdx --to out.csv >/dev/null 2>&1 || fail "export-entries exit $?"
[[ $(stat -c %a out.csv) == 600 ]] || fail "out.csv mode $(stat -c %a out.csv)"
ls out.csv.tmp* >/dev/null 2>&1 && fail "temporary file left"
pw | "$cli" create empty.kdx --password-stdin >/dev/null
c import empty.kdx out.csv >/dev/null 2>&1 || fail "import of our export"
c export-entries empty.kdx --to back.csv >/dev/null 2>&1
# The new vault had its sample entries too: they come first in both.
cmp -s out.csv back.csv || { fail "round trip differs"; diff out.csv back.csv | head; }
c export-entries v.kdx --to v.kdx >/dev/null 2>&1 && fail "export over the vault"

exit $((failures > 0))

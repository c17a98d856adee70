#!/usr/bin/env bash
# norvane-db sync against a real CardDAV server on 127.0.0.1, Radicale or
# Xandikos (the first argument after the tool): the server's cards into an
# empty book, edits and removals on each side (the server changed with plain
# HTTP requests, as another client would), a conflict, what Norvane does not
# show kept through an edit here, a sync killed at random moments then
# finished, and a stopped server.
set -euo pipefail
tool=$1 server=$2
. "$(dirname "$0")/test_helpers.sh"
names() { sql "SELECT NAME FROM tblYou ORDER BY NAME;" | paste -sd '|' -; }
sync() { "$tool" sync "$dir/book" 2>"$dir/err"; }

start_server_with_book "$server"
put() { curl -sf -u ann:pw -X PUT -H 'Content-Type: text/vcard' "$book$1" --data-binary "$2" >/dev/null || fail "cannot put $1"; }
get() { curl -sf -u ann:pw "$book$1"; }
card() { printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:;%s;;;\r\n%sEND:VCARD\r\n' "$1" "$2" "$2" "${3:-}"; }
server_count() { curl -s -u ann:pw -X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' "$book" \
    --data '<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>' | grep -o '\.vcf</' | wc -l; }

# A pull the disk cannot take (here a file-size limit at the book's size)
# stops with the reason and counts no card it did not keep; the next run
# takes them in.
"$tool" create "$dir/full" >/dev/null
"$tool" account "$dir/full" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the full book"
"$tool" sync "$dir/full" >/dev/null 2>&1 || fail "a sync of an empty address book"
note=$(head -c 6000 /dev/zero | tr '\0' n)
for i in 1 2 3; do put "full$i.vcf" "$(card "full$i" "Full $i" "NOTE:$note"$'\r\n')"; done
limit=$(($(stat -c %s "$dir/full/dbVesk.mdb") / 1024))
if out=$( (ulimit -f "$limit"; trap '' XFSZ; "$tool" sync "$dir/full" 2>"$dir/err") ); then
    fail "a pull the disk could not take passed: $out"
fi
[[ $out == "pulled 0 new, 0 changed, 0 removed;"* ]] || fail "a pull the disk could not take said: $out"
grep -q 'the sync stopped' "$dir/err" || fail "no reason for the stopped pull: $(cat "$dir/err")"
out=$("$tool" sync "$dir/full" 2>"$dir/err") || fail "the pull after the limit: $out $(cat "$dir/err")"
[[ $out == "pulled 3 new,"* ]] || fail "the pull after the limit said: $out"
for i in 1 2 3; do curl -sf -u ann:pw -X DELETE "${book}full$i.vcf" >/dev/null || fail "cannot remove full$i"; done

# The server's cards into an empty book; one of them carries what Norvane does not show.
put ann.vcf "$(card ann 'Ann Lee' $'TEL:111\r\nBDAY:1980-02-03\r\nNOTE:met at the fair\r\nX-OTHER-APP;X-P=1:kept\r\nORG:Old Co\r\n')"
put bob.vcf "$(card bob 'Bob Ray' $'TEL:222\r\n')"
"$tool" create "$dir/book" >/dev/null
"$tool" account "$dir/book" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account"
out=$(sync) || fail "first sync: $out $(cat "$dir/err")"
[ "$out" = "pulled 2 new, 0 changed, 0 removed; pushed 0 new, 0 changed, 0 removed; 0 conflicts" ] || fail "first sync said: $out"
[ "$(names)" = "Ann Lee|Bob Ray" ] || fail "the book holds: $(names)"
# Both servers offer sync-collection: the next runs ask from this token.
[ -n "$(sql "SELECT VALUE FROM tblSetting WHERE KEY = 'carddav.sync_token';")" ] || fail "no sync token was kept"

# A book filled from a CSV of the same contacts, given the account: each
# contact whose values are a card's is taken for that card, not doubled
# beside it here and there, when its photo is the card's byte for byte (the
# photo folder copied with the CSV) or neither has one; the others go as new.
png=iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==
for who in pia pim; do put "$who.vcf" "$(card "$who" "${who^} Pic" "TEL:4$who"$'\r\n'"PHOTO;ENCODING=b;TYPE=PNG:$png"$'\r\n')"; done
"$tool" create "$dir/twin" >/dev/null
echo "$png" | base64 -d > "$dir/twin/IMG/pia.png"
{ echo "$png" | base64 -d; printf x; } > "$dir/twin/IMG/pim.png"
printf 'Name,Address,Contact,Email,Company,Photo\nAnn Lee,,111,,Old Co,\nBob Ray,,222,,,\nCal Ode,,333,,,\nPia Pic,,4pia,,,pia.png\nPim Pic,,4pim,,,pim.png\n' > "$dir/twin.csv"
"$tool" import "$dir/twin" "$dir/twin.csv" >/dev/null 2>&1
"$tool" account "$dir/twin" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the CSV book"
out=$("$tool" sync "$dir/twin" 2>"$dir/err") || fail "first sync of the CSV book: $out $(cat "$dir/err")"
[ "$out" = "pulled 1 new, 3 changed, 0 removed; pushed 2 new, 0 changed, 0 removed; 0 conflicts" ] || fail "first sync of the CSV book said: $out"
twins=$(sql_in "$dir/twin" "SELECT NAME || ':' || PROFILE FROM tblYou ORDER BY NAME, PROFILE;" | paste -sd '|' -)
[ "$twins" = "Ann Lee:|Bob Ray:|Cal Ode:|Pia Pic:pia.png|Pim Pic:Pim Pic.png|Pim Pic:pim.png" ] || fail "the CSV book holds: $twins"
[ "$(ls "$dir/twin/IMG" | wc -l)" = 3 ] || fail "the CSV book's photos: $(ls "$dir/twin/IMG")"
[ "$(server_count)" = 6 ] || fail "after the CSV book's sync the server holds $(server_count) cards"
for href in $(sql_in "$dir/twin" "SELECT HREF FROM tblSync;"); do
    case ${href##*/} in
    ann.vcf | bob.vcf) ;;
    *) curl -sf -u ann:pw -X DELETE "$book${href##*/}" >/dev/null || fail "cannot remove ${href##*/} there" ;;
    esac
done
sync >/dev/null || fail "a sync after the CSV book's: $(cat "$dir/err")"
[ "$(names)" = "Ann Lee|Bob Ray" ] || fail "after the CSV book's sync: $(names)"

# Edited here: the card goes back with the edit and with everything else it had.
sql "UPDATE tblYou SET COMPANY = 'New Co' WHERE NAME = 'Ann Lee';"
out=$(sync) || fail "pushing an edit: $out"
[[ $out == *"pushed 0 new, 1 changed"* ]] || fail "pushing an edit said: $out"
ann=$(get ann.vcf | tr -d '\r')
for kept in 'ORG:New Co' 'BDAY:1980-02-03' 'NOTE:met at the fair' 'X-OTHER-APP;X-P=1:kept' 'TEL' 'UID:ann'; do
    [[ $ann == *"$kept"* ]] || fail "the server's card lost $kept: $ann"
done
[[ $ann != *"Old Co"* ]] || fail "the old company is still on the server"

# Changed there only in what Norvane does not show (another client's note)
# and here in a number: no conflict; the number goes on top of the new note.
put ann.vcf "$(printf '%s\n' "$ann" | sed 's/^NOTE:.*/NOTE:met again/' | sed 's/$/\r/')"
sql "UPDATE tblYou SET CONTACT = '112' WHERE NAME = 'Ann Lee';"
out=$(sync) || fail "an edit here over a note there: $out"
[[ $out == *"pushed 0 new, 1 changed, 0 removed; 0 conflicts" ]] || fail "an edit here over a note there said: $out"
[ "$(names)" = "Ann Lee|Bob Ray" ] || fail "after a note there: $(names)"
ann=$(get ann.vcf | tr -d '\r')
[[ $ann == *"NOTE:met again"* && $ann == *"TEL"*":112"* && $ann != *":111"* ]] || fail "the note or the number is lost: $ann"

# Edited and removed there.
put bob.vcf "$(card bob 'Bob Ray-Smith' $'TEL:222\r\n')"
out=$(sync) || fail "pulling an edit: $out"
[[ $out == "pulled 0 new, 1 changed, 0 removed;"* ]] || fail "pulling an edit said: $out"
[ "$(names)" = "Ann Lee|Bob Ray-Smith" ] || fail "after the edit there: $(names)"
curl -sf -u ann:pw -X DELETE "${book}bob.vcf" >/dev/null
out=$(sync) || fail "pulling a removal: $out"
[[ $out == "pulled 0 new, 0 changed, 1 removed;"* ]] || fail "pulling a removal said: $out"
[ "$(names)" = "Ann Lee" ] || fail "after the removal there: $(names)"

# New and removed here.
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy New\r\nTEL:333\r\nPHOTO:data:image/png;base64,%s\r\nEND:VCARD\r\n' "$png" > "$dir/cy.vcf"
"$tool" import "$dir/book" "$dir/cy.vcf" >/dev/null 2>&1
out=$(sync) || fail "pushing a new contact: $out"
[[ $out == *"pushed 1 new, 0 changed, 0 removed"* ]] || fail "pushing a new contact said: $out"
[ "$(server_count)" = 2 ] || fail "the server holds $(server_count) cards"
# Its photo arrives whole: a server that rewrites cards (Radicale) keeps a
# 3.0 photo, where it cuts a 4.0 data: URI short.
cy=$(get "$(sql "SELECT HREF FROM tblSync s JOIN tblCard c ON c.UID = s.UID JOIN tblYou y ON y.ID = c.ID WHERE y.NAME = 'Cy New';" | sed 's|.*/||')" | tr -d '\r\n ')
[[ $cy == *"${png:0:40}"* ]] || fail "the server lost a photo sent to it: $cy"
sql "DELETE FROM tblYou WHERE NAME = 'Cy New';"
out=$(sync) || fail "pushing a removal: $out"
[[ $out == *"pushed 0 new, 0 changed, 1 removed"* ]] || fail "pushing a removal said: $out"
[ "$(server_count)" = 1 ] || fail "after the removal here the server holds $(server_count)"

# Sent from here, then removed there before the next run: it goes here too.
# From the token kept before it was sent, no list of changes would name it.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fay Sent\r\nTEL:444\r\nEND:VCARD\r\n' > "$dir/fay.vcf"
"$tool" import "$dir/book" "$dir/fay.vcf" >/dev/null 2>&1
out=$(sync) || fail "pushing Fay: $out"
[[ $out == *"pushed 1 new, 0 changed, 0 removed"* ]] || fail "pushing Fay said: $out"
fay=$(sql "SELECT HREF FROM tblSync s JOIN tblCard c ON c.UID = s.UID JOIN tblYou y ON y.ID = c.ID WHERE y.NAME = 'Fay Sent';")
curl -sf -u ann:pw -X DELETE "$book${fay##*/}" >/dev/null || fail "cannot remove Fay there"
out=$(sync) || fail "pulling the removal of a card sent from here: $out"
[[ $out == "pulled 0 new, 0 changed, 1 removed;"* ]] || fail "pulling the removal of a card sent from here said: $out"
[ "$(names)" = "Ann Lee" ] || fail "after the removal of a card sent from here: $(names)"

# A book an older Norvane synced kept the token from before it sent a card:
# removed there since, the card is named by no change from that token. The
# next run lists the whole collection, once, and finds it gone.
before=$(sql "SELECT VALUE FROM tblSetting WHERE KEY = 'carddav.sync_token';")
sed 's/Fay/Gus/' "$dir/fay.vcf" > "$dir/gus.vcf"
"$tool" import "$dir/book" "$dir/gus.vcf" >/dev/null 2>&1
sync >/dev/null || fail "pushing Gus: $(cat "$dir/err")"
gus=$(sql "SELECT HREF FROM tblSync s JOIN tblCard c ON c.UID = s.UID JOIN tblYou y ON y.ID = c.ID WHERE y.NAME = 'Gus Sent';")
curl -sf -u ann:pw -X DELETE "$book${gus##*/}" >/dev/null || fail "cannot remove Gus there"
sql "UPDATE tblSetting SET VALUE = '$before' WHERE KEY = 'carddav.sync_token';
     DELETE FROM tblSetting WHERE KEY = 'carddav.sent_cards_listed';"
out=$(sync) || fail "the first run after an older Norvane: $out"
[[ $out == "pulled 0 new, 0 changed, 1 removed;"* ]] || fail "the first run after an older Norvane said: $out"
[ "$(names)" = "Ann Lee" ] || fail "after the first run after an older Norvane: $(names)"
[ "$(sql "SELECT VALUE FROM tblSetting WHERE KEY = 'carddav.sent_cards_listed';")" = 1 ] || fail "the whole listing is not noted"

# Changed on both sides: the server's version in the contact (its photo
# too: none), ours beside it with the photo given here, sent as new.
echo "$png" | base64 -d > "$dir/book/IMG/ann.png"
sql "UPDATE tblYou SET EMAIL = 'ann@here.example', PROFILE = 'ann.png' WHERE NAME = 'Ann Lee';"
put ann.vcf "$(card ann 'Ann Lee' $'TEL:999\r\nBDAY:1980-02-03\r\n')"
out=$(sync) || fail "a conflict: $out"
[[ $out == *"1 conflicts" ]] || fail "a conflict said: $out"
[ "$(names)" = "Ann Lee|Ann Lee (conflict $(date +%F))" ] || fail "after the conflict: $(names)"
[ "$(sql "SELECT CONTACT || ':' || PROFILE FROM tblYou WHERE NAME = 'Ann Lee';")" = 999: ] || fail "the server's version did not win"
[ "$(sql "SELECT EMAIL || ':' || PROFILE FROM tblYou WHERE NAME LIKE 'Ann Lee (conflict%';")" = ann@here.example:ann.png ] || fail "our version is lost"
[ "$(server_count)" = 2 ] || fail "the conflict copy is not on the server"
out=$(sync) || fail "a sync after the conflict: $out"
[ "$out" = "pulled 0 new, 0 changed, 0 removed; pushed 0 new, 0 changed, 0 removed; 0 conflicts" ] || fail "not in step after the conflict: $out"

# Photos: one Norvane cannot read (a HEIC) and one whose file is then lost
# here are said, and both stay on the server through an edit here.
put dee.vcf "$(card dee 'Dee Ho' $'PHOTO;ENCODING=b;TYPE=HEIC:AAAAGGZ0eXBoZWlj\r\n')"
put eve.vcf "$(card eve 'Eve Lo' "PHOTO;ENCODING=b;TYPE=PNG:$png"$'\r\n')"
sync >/dev/null || fail "pulling cards with photos: $(cat "$dir/err")"
grep -q '^norvane-db: taken in without its photo: Dee Ho (its PHOTO is not a picture' "$dir/err" || fail "an unread photo was not said: $(cat "$dir/err")"
eve_photo=$(sql "SELECT PROFILE FROM tblYou WHERE NAME = 'Eve Lo';")
[ -f "$dir/book/IMG/$eve_photo" ] || fail "Eve's photo was not stored: '$eve_photo'"
rm "$dir/book/IMG/$eve_photo"
sql "UPDATE tblYou SET COMPANY = 'Photo Co' WHERE NAME IN ('Dee Ho', 'Eve Lo');"
out=$(sync) || fail "pushing edits of cards with photos: $out"
[[ $out == *"pushed 0 new, 2 changed"* ]] || fail "pushing edits of cards with photos said: $out"
grep -q "^norvane-db: sent without its photo: Eve Lo: $eve_photo (not in the photo folder; the card keeps the photo it came with)" "$dir/err" || fail "a lost photo file was not said: $(cat "$dir/err")"
for who in dee:AAAAGGZ0eXBoZWlj eve:iVBORw0KGgo; do
    there=$(get "${who%%:*}.vcf" | tr -d '\r\n ')
    [[ $there == *"${who#*:}"* && $there == *"ORG:PhotoCo"* ]] || fail "the server lost ${who%%:*}'s photo or edit: $there"
done
curl -sf -u ann:pw -X DELETE "${book}dee.vcf" >/dev/null && curl -sf -u ann:pw -X DELETE "${book}eve.vcf" >/dev/null
out=$(sync) || fail "pulling the photos' removal: $out"
[[ $out == "pulled 0 new, 0 changed, 2 removed;"* ]] || fail "pulling the photos' removal said: $out"

# A photo removed there goes here too, from a card pulled from there and
# from one sent from here; a photo never sent (its file lost here) stays; a
# new one Norvane cannot read leaves the contact without one, and the card
# keeps it through an edit here.
put gil.vcf "$(card gil 'Gil Ra' "PHOTO;ENCODING=b;TYPE=PNG:$png"$'\r\n')"
put jo.vcf "$(card jo 'Jo Heic' "PHOTO;ENCODING=b;TYPE=PNG:$png"$'\r\n')"
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Hal Made\r\nPHOTO:data:image/png;base64,%s\r\nEND:VCARD\r\n' "$png" > "$dir/hal.vcf"
"$tool" import "$dir/book" "$dir/hal.vcf" >/dev/null 2>&1
sql "INSERT INTO tblYou (NAME, PROFILE) VALUES ('Ida Lost', 'lost.png');"
sync >/dev/null || fail "syncing cards with photos: $(cat "$dir/err")"
heic=$'PHOTO;ENCODING=b;TYPE=HEIC:AAAAGGZ0eXBoZWlj\r\n'
for who in 'Gil Ra' 'Hal Made' 'Ida Lost' 'Jo Heic'; do
    synced=$(sql "SELECT s.UID || ' ' || s.HREF FROM tblSync s JOIN tblCard c ON c.UID = s.UID JOIN tblYou y ON y.ID = c.ID WHERE y.NAME = '$who';")
    photo=""; [ "$who" != 'Jo Heic' ] || photo=$heic
    put "${synced##*/}" "$(card "${synced%% *}" "$who" $'TEL:777\r\n'"$photo")"
done
out=$(sync) || fail "pulling photos changed there: $out"
[[ $out == "pulled 0 new, 4 changed, 0 removed;"* ]] || fail "pulling photos changed there said: $out"
photos=$(sql "SELECT NAME || ':' || PROFILE FROM tblYou WHERE CONTACT = '777' ORDER BY NAME;" | paste -sd '|' -)
[ "$photos" = "Gil Ra:|Hal Made:|Ida Lost:lost.png|Jo Heic:" ] || fail "after photos changed there: $photos"
sql "UPDATE tblYou SET COMPANY = 'Photo Co' WHERE CONTACT = '777';"
sync >/dev/null || fail "pushing edits after photos changed there: $(cat "$dir/err")"
[[ $(get gil.vcf) != *PHOTO* && $(get jo.vcf | tr -d '\r\n ') == *AAAAGGZ0eXBoZWlj* ]] || fail "photos changed there came back: $(get gil.vcf) $(get jo.vcf)"
sql "DELETE FROM tblYou WHERE CONTACT = '777';"
sync >/dev/null || fail "pushing the removal of the photos' contacts: $(cat "$dir/err")"

# A picture that cannot be kept here (no photo folder) stops the run, the
# card not taken in: without its photo, an edit here would send the card
# without it, and the photo would be gone from the server too. With the
# folder back, the next run takes it in with its photo.
put kim.vcf "$(card kim 'Kim Oh' "PHOTO;ENCODING=b;TYPE=PNG:$png"$'\r\n')"
mv "$dir/book/IMG" "$dir/IMG.away"
if sync >/dev/null; then fail "a photo that could not be kept was passed over"; fi
grep -q 'the photo of Kim Oh could not be kept here' "$dir/err" || fail "no reason for Kim's photo: $(cat "$dir/err")"
[ -z "$(sql "SELECT NAME FROM tblYou WHERE NAME = 'Kim Oh';")" ] || fail "Kim was taken in without the photo"
mv "$dir/IMG.away" "$dir/book/IMG"
out=$(sync) || fail "pulling Kim with the photo folder back: $out $(cat "$dir/err")"
[[ $out == "pulled 1 new,"* ]] || fail "pulling Kim with the photo folder back said: $out"
kim=$(sql "SELECT PROFILE FROM tblYou WHERE NAME = 'Kim Oh';")
[ -n "$kim" ] && [ -f "$dir/book/IMG/$kim" ] || fail "Kim's photo was not stored: '$kim'"
sql "DELETE FROM tblYou WHERE NAME = 'Kim Oh';"
sync >/dev/null || fail "pushing Kim's removal: $(cat "$dir/err")"

# A group card (as a phone maker's address books keep them beside the
# contacts) is no contact here. One taken in as a contact before (here a
# card that became a group there) goes here as if removed there, and the
# group stays on the server: removed here, it would go from every device.
group=$'X-ADDRESSBOOKSERVER-KIND:group\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:ann\r\n'
put team.vcf "$(card team 'Team')"
put crew.vcf "$(card crew 'Crew' "$group")"
out=$(sync) || fail "pulling a group: $out"
[[ $out == "pulled 1 new, 0 changed, 0 removed;"* ]] || fail "pulling a group said: $out"
put team.vcf "$(card team 'Team' "$group")"
out=$(sync) || fail "pulling a contact become a group: $out"
[[ $out == "pulled 0 new, 0 changed, 1 removed; pushed 0 new, 0 changed, 0 removed;"* ]] || fail "pulling a contact become a group said: $out"
[ -z "$(sql "SELECT NAME FROM tblYou WHERE NAME IN ('Team', 'Crew');")" ] || fail "a group is a contact here"
sync >/dev/null || fail "a sync after the groups: $(cat "$dir/err")"
for path in team.vcf crew.vcf; do
    [[ $(get "$path") == *ADDRESSBOOKSERVER-MEMBER* ]] || fail "the group $path went from the server"
    curl -sf -u ann:pw -X DELETE "$book$path" >/dev/null
done

# A book an older Norvane synced holds a group as a contact, the server's
# group card kept for it: the next sync fetches the card again, once, though
# unchanged there, and it goes here as groups do, staying on the server.
put old.vcf "$(card old 'Old Group')"
sync >/dev/null || fail "pulling the card that becomes a group: $(cat "$dir/err")"
put old.vcf "$(card old 'Old Group' "$group")"
etag=$(curl -sfI -u ann:pw "${book}old.vcf" | tr -d '\r' | sed -n 's/^[Ee][Tt][Aa][Gg]: //p')
kept=$(get old.vcf | sed "s/'/''/g")
sql "UPDATE tblCard SET VCARD = '$kept' WHERE UID = 'old'; UPDATE tblSync SET ETAG = '$etag' WHERE UID = 'old';
     DELETE FROM tblSetting WHERE KEY = 'carddav.groups_told_apart';"
out=$(sync) || fail "the sync after an older Norvane's: $out $(cat "$dir/err")"
[[ $out == "pulled 0 new, 0 changed, 1 removed; pushed 0 new, 0 changed, 0 removed;"* ]] || fail "the sync after an older Norvane's said: $out"
[ -z "$(sql "SELECT NAME FROM tblYou WHERE NAME = 'Old Group';")" ] || fail "a group an older Norvane took in is still a contact"
[[ $(get old.vcf) == *ADDRESSBOOKSERVER-MEMBER* ]] || fail "the group old.vcf went from the server"
curl -sf -u ann:pw -X DELETE "${book}old.vcf" >/dev/null

# A card made again under another name, its UID kept: the contact follows
# it, and the old name's removal leaves it be.
fays() { sql "SELECT NAME || ':' || CONTACT FROM tblYou WHERE NAME LIKE 'Fay%' ORDER BY NAME;" | paste -sd '|' -; }
put fay.vcf "$(card fay 'Fay Um' $'TEL:555\r\n')"
sync >/dev/null || fail "pulling Fay: $(cat "$dir/err")"
curl -sf -u ann:pw -X DELETE "${book}fay.vcf" >/dev/null
put fay-again.vcf "$(card fay 'Fay Um' $'TEL:556\r\n')"
out=$(sync) || fail "pulling a card made again: $out"
[[ $out == "pulled 0 new, 1 changed, 0 removed;"*" 0 conflicts" ]] || fail "pulling a card made again said: $out"
[ "$(fays)" = "Fay Um:556" ] || fail "after the card was made again: $(fays)"
# A second card with that UID (Xandikos takes it; Radicale refuses it, so it
# is written into its storage): a contact of its own, also when every run
# lists every card (no sync token), and its edits go back with its UID.
if [ "$server" = radicale ]; then
    card fay 'Fay Twin' > "$dir/radicale/data/collection-root/ann/contacts/twin.vcf"
else
    put twin.vcf "$(card fay 'Fay Twin')"
fi
for run in 1 2 3; do
    sql "DELETE FROM tblSetting WHERE KEY = 'carddav.sync_token';"
    out=$(sync) || fail "listing two cards of one UID: $out"
done
[ "$out" = "pulled 0 new, 0 changed, 0 removed; pushed 0 new, 0 changed, 0 removed; 0 conflicts" ] || fail "two cards of one UID, listed again: $out"
[ "$(fays)" = "Fay Twin:|Fay Um:556" ] || fail "two cards of one UID: $(fays)"
sql "UPDATE tblYou SET COMPANY = 'Twin Co' WHERE NAME = 'Fay Twin';"
sync >/dev/null || fail "pushing the twin's edit: $(cat "$dir/err")"
twin=$(get twin.vcf | tr -d '\r')
[[ $twin == *"ORG:Twin Co"* && $twin == *"UID:fay"* ]] || fail "the twin's edit went as: $twin"
[[ $(get fay-again.vcf | tr -d '\r') == *"UID:fay"* ]] || fail "Fay's card lost its UID"
curl -sf -u ann:pw -X DELETE "${book}fay-again.vcf" >/dev/null && curl -sf -u ann:pw -X DELETE "${book}twin.vcf" >/dev/null
out=$(sync) || fail "pulling the Fays' removal: $out"
[[ $out == "pulled 0 new, 0 changed, 2 removed;"* ]] || fail "pulling the Fays' removal said: $out"

# Two new contacts whose UIDs differ only where a path takes neither
# character: each gets a card of its own.
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nUID:gus.one\r\nFN:Gus Dot\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nUID:gus_one\r\nFN:Gus Bar\r\nEND:VCARD\r\n' > "$dir/gus.vcf"
"$tool" import "$dir/book" "$dir/gus.vcf" >/dev/null 2>&1
out=$(sync) || fail "pushing two UIDs of one path: $out $(cat "$dir/err")"
[[ $out == *"pushed 2 new, 0 changed, 0 removed"* ]] || fail "pushing two UIDs of one path said: $out"
for who in 'gus.one:Gus Dot' 'gus_one:Gus Bar'; do
    href=$(sql "SELECT HREF FROM tblSync WHERE UID = '${who%%:*}';")
    [[ $(get "${href##*/}" | tr -d '\r') == *"FN:${who#*:}"* ]] || fail "${who#*:} is not at '$href'"
done
out=$(sync) || fail "a sync after two UIDs of one path: $out"
[ "$out" = "pulled 0 new, 0 changed, 0 removed; pushed 0 new, 0 changed, 0 removed; 0 conflicts" ] || fail "not in step after two UIDs of one path: $out"
sql "DELETE FROM tblYou WHERE NAME LIKE 'Gus %';"
sync >/dev/null || fail "pushing the removal of two UIDs of one path: $(cat "$dir/err")"
# A run killed as it made its lock file left it empty: the next run goes on.
: > "$dir/book/norvane-sync.lock"
touch -d '-5 seconds' "$dir/book/norvane-sync.lock"
timeout 30 "$tool" sync "$dir/book" >/dev/null 2>"$dir/err" || fail "a sync after a run left its lock file empty: $(cat "$dir/err")"

# A filled book into the collection, the sync killed at random moments, then finished.
awk 'BEGIN { for (i = 1; i <= 60; i++) printf "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Many %02d\r\nTEL:4%02d\r\nEND:VCARD\r\n", i, i }' > "$dir/many.vcf"
"$tool" import "$dir/book" "$dir/many.vcf" >/dev/null 2>&1
for delay in 0.05 0.1 0.15 0.2 0.25 0.3 0.4; do
    { timeout -s KILL "$delay" "$tool" sync "$dir/book" >/dev/null 2>&1; } 2>/dev/null || true
done
sync >/dev/null || fail "the sync after the kills: $(cat "$dir/err")"
out=$(sync) || fail "a second sync after the kills"
[ "$out" = "pulled 0 new, 0 changed, 0 removed; pushed 0 new, 0 changed, 0 removed; 0 conflicts" ] || fail "not in step after the kills: $out"
[ "$(server_count)" = 62 ] || fail "after the kills the server holds $(server_count) cards, not 62"
[ "$(sql 'SELECT count(*) FROM tblYou;')" = 62 ] || fail "after the kills the book holds $(sql 'SELECT count(*) FROM tblYou;')"

# A pull of more cards than one transaction takes, into a fresh book, killed
# at random moments, then finished: every card there once. Radicale's are
# written into its storage, as another program on the server would.
for i in $(seq 250); do
    if [ "$server" = radicale ]; then
        card "big$i" "Big $i" > "$dir/radicale/data/collection-root/ann/contacts/big$i.vcf"
    else
        put "big$i.vcf" "$(card "big$i" "Big $i")"
    fi
done
"$tool" create "$dir/second" >/dev/null
"$tool" account "$dir/second" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "second account"
there=$(server_count)
held() { sql_in "$dir/second" 'SELECT count(*) FROM tblYou;'; }
# Against Radicale the kills come 2 ms apart around the time a whole pull
# takes (timed into a third book), so that some land between two of the
# pull's transactions; Xandikos, slower to answer, is killed at a few moments.
if [ "$server" = radicale ]; then
    for timed in third fourth; do # the first pull also has Radicale read the new cards
        "$tool" create "$dir/$timed" >/dev/null
        "$tool" account "$dir/$timed" --url "$book" --user ann --password-command "echo pw" >/dev/null
        start=$(date +%s%N)
        "$tool" sync "$dir/$timed" >/dev/null 2>&1 || fail "the timed pull"
        whole=$((($(date +%s%N) - start) / 1000000))
    done
    delays=$(awk -v t="$whole" 'BEGIN { for (ms = t * 0.6; ms < t * 3; ms += 2) printf "%.3f ", ms / 1000 }')
else
    delays="0.2 0.5 1 1.5"
fi
for delay in $delays; do
    if { timeout -s KILL "$delay" "$tool" sync "$dir/second" >/dev/null 2>&1; } 2>/dev/null; then break; fi
done
"$tool" sync "$dir/second" >/dev/null 2>"$dir/err" || fail "the large pull after the kills: $(cat "$dir/err")"
out=$("$tool" sync "$dir/second" 2>"$dir/err") || fail "a second sync after the large pull"
[ "$out" = "pulled 0 new, 0 changed, 0 removed; pushed 0 new, 0 changed, 0 removed; 0 conflicts" ] || fail "not in step after the large pull: $out"
[ "$(held)" = "$there" ] || fail "after the large pull the book holds $(held) contacts, the server $there"
[ "$(sql_in "$dir/second" 'SELECT count(DISTINCT UID) FROM tblCard;')" = "$there" ] || fail "the large pull doubled cards"
# Two runs of one book at once (the window's and norvane-db's): the second
# waits for the first, and every card is taken in once.
"$tool" create "$dir/twice" >/dev/null
"$tool" account "$dir/twice" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the book synced twice"
"$tool" sync "$dir/twice" >"$dir/one" 2>&1 & first=$!
"$tool" sync "$dir/twice" >"$dir/two" 2>&1 || fail "a sync beside another: $(cat "$dir/two")"
wait "$first" || fail "a sync beside another: $(cat "$dir/one")"
[ "$(sql_in "$dir/twice" 'SELECT count(*) FROM tblYou;')" = "$there" ] || fail "two syncs at once took in $(sql_in "$dir/twice" 'SELECT count(*) FROM tblYou;') contacts of $there"
[ "$(sql_in "$dir/twice" 'SELECT count(DISTINCT UID) FROM tblCard;')" = "$there" ] || fail "two syncs at once doubled cards"
# The account removed while a sync runs (once the run holds its lock): the
# removal waits for the run, so that nothing the run saw of the server is
# left in the book after it.
"$tool" create "$dir/removed" >/dev/null
"$tool" account "$dir/removed" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the book synced while removed"
"$tool" sync "$dir/removed" >"$dir/one" 2>&1 & first=$!
for _ in $(seq 300); do [ -e "$dir/removed/norvane-sync.lock" ] && break; sleep 0.01; done
"$tool" account "$dir/removed" --remove >/dev/null || fail "removing the account during a sync"
wait "$first" || grep -q "the book's account was changed as this sync began" "$dir/one" || fail "a sync as its account was removed: $(cat "$dir/one")"
[ "$(sql_in "$dir/removed" "SELECT count(*) FROM tblSetting WHERE KEY LIKE 'carddav.%'; SELECT count(*) FROM sqlite_master WHERE name = 'tblSync';" | paste -sd ' ')" = "0 0" ] ||
    fail "a sync wrote what it saw after its account was removed"
for i in $(seq 250); do curl -sf -u ann:pw -X DELETE "${book}big$i.vcf" >/dev/null || fail "cannot remove big$i"; done
sync >/dev/null || fail "the sync after the large pull: $(cat "$dir/err")"

# Every card removed there at once: taken for a fault, nothing removed here.
for href in $(curl -s -u ann:pw -X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' "$book" \
    --data '<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>' |
    grep -o '[^>]*\.vcf<' | tr -d '<'); do
    curl -sf -u ann:pw -X DELETE "$base$href" >/dev/null
done
[ "$(server_count)" = 0 ] || fail "the server's cards were not all removed"
if sync >/dev/null; then fail "an emptied server was synced"; fi
grep -q 'the address book on the server is empty, though it held 62 cards' "$dir/err" || fail "an emptied server said: $(cat "$dir/err")"
[ "$(sql 'SELECT count(*) FROM tblYou;')" = 62 ] || fail "an emptied server emptied the book"

# A book whose table holds its columns in another order, beside one of its
# own (made by another program): each value goes out as its own property,
# and an edit there comes back into its own column.
"$tool" create "$dir/odd" >/dev/null
sql_in "$dir/odd" "DROP TABLE tblYou; CREATE TABLE tblYou (NOTES TEXT, PROFILE TEXT, COMPANY TEXT,
    EMAIL TEXT, CONTACT TEXT, ADDRESS TEXT, NAME TEXT, ID INTEGER PRIMARY KEY);
    INSERT INTO tblYou (NAME, CONTACT, EMAIL, NOTES) VALUES ('Odd Order', '333', 'odd@example.com', 'its own');"
"$tool" account "$dir/odd" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the book in another order"
out=$("$tool" sync "$dir/odd" 2>"$dir/err") || fail "the book in another order: $out $(cat "$dir/err")"
[[ $out == *"pushed 1 new,"* ]] || fail "the book in another order said: $out"
odd=$(curl -s -u ann:pw -X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' "$book" \
    --data '<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>' |
    grep -o '[^>/]*\.vcf<' | tr -d '<')
sent=$(get "$odd" | tr -d '\r')
[[ $sent == *"FN:Odd Order"* && $sent == *"TEL"*":333"* && $sent == *"EMAIL"*":odd@example.com"* ]] ||
    fail "the book in another order sent: $sent"
put "$odd" "$(printf '%s\n' "$sent" | sed 's/^FN:.*/FN:Odd Changed/' | sed 's/$/\r/')"
out=$("$tool" sync "$dir/odd" 2>"$dir/err") || fail "an edit into the book in another order: $out $(cat "$dir/err")"
[ "$(sql_in "$dir/odd" "SELECT NAME, CONTACT, EMAIL, NOTES FROM tblYou;")" = "Odd Changed|333|odd@example.com|its own" ] ||
    fail "the book in another order holds: $(sql_in "$dir/odd" "SELECT * FROM tblYou;")"
curl -sf -u ann:pw -X DELETE "$book$odd" >/dev/null || fail "cannot remove $odd"
# A table whose ID is not its key (two contacts may share one) is not synced.
"$tool" create "$dir/unkeyed" >/dev/null
sql_in "$dir/unkeyed" "DROP TABLE tblYou; CREATE TABLE tblYou (ID INTEGER, NAME TEXT, ADDRESS TEXT,
    CONTACT TEXT, EMAIL TEXT, COMPANY TEXT, PROFILE TEXT);
    INSERT INTO tblYou (ID, NAME, CONTACT) VALUES (1, 'Ann', '1'), (1, 'Bob', '2');"
"$tool" account "$dir/unkeyed" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the unkeyed book"
if out=$("$tool" sync "$dir/unkeyed" 2>"$dir/err"); then fail "a table without its ID key was synced: $out"; fi
grep -q "is not its INTEGER PRIMARY KEY" "$dir/err" || fail "the unkeyed book said: $(cat "$dir/err")"
[ "$(server_count)" = 0 ] || fail "the unkeyed book sent cards"

# Cards whose answer together is larger than the client reads (64 MB; three
# 24 MB photos) are fetched in smaller batches rather than stopping every
# run. Only against Xandikos: Radicale takes a minute to store such cards.
if [ "$server" = xandikos ]; then
    photo=$(head -c 18000000 /dev/urandom | base64 -w0)
    for i in 1 2 3; do
        card "large$i" "Large $i" "PHOTO;ENCODING=b;TYPE=JPEG:$photo"$'\r\n' > "$dir/large.vcf"
        curl -sf -u ann:pw -X PUT -H 'Content-Type: text/vcard' "${book}large$i.vcf" --data-binary @"$dir/large.vcf" >/dev/null ||
            fail "cannot put large$i"
    done
    "$tool" create "$dir/large" >/dev/null
    "$tool" account "$dir/large" --url "$book" --user ann --password-command "echo pw" >/dev/null || fail "account of the large cards"
    out=$("$tool" sync "$dir/large" 2>"$dir/err") || fail "the large cards: $out $(cat "$dir/err")"
    [[ $out == "pulled 3 new,"* ]] || fail "the large cards said: $out"
    # A card larger on its own than the client reads (a 52 MB photo) is
    # named and left out until it changes there; the rest of the run goes on.
    { card huge Huge | head -c -11; printf 'PHOTO;ENCODING=b;TYPE=JPEG:'
      head -c 52000000 /dev/urandom | base64 -w0; printf '\r\nEND:VCARD\r\n'; } > "$dir/huge.vcf"
    curl -sf -u ann:pw -X PUT -H 'Content-Type: text/vcard' "${book}huge.vcf" --data-binary @"$dir/huge.vcf" >/dev/null ||
        fail "cannot put the huge card"
    sql_in "$dir/large" "INSERT INTO tblYou (NAME, CONTACT) VALUES ('Sent', '1');"
    if out=$("$tool" sync "$dir/large" 2>"$dir/err"); then fail "a card too large to read passed unsaid: $out"; fi
    [[ $out == "pulled 0 new, 0 changed, 0 removed; pushed 1 new,"* ]] || fail "beside the card too large: $out"
    grep -q "huge.vcf is larger than the 64 MB a sync reads" "$dir/err" || fail "the card too large said: $(cat "$dir/err")"
    out=$("$tool" sync "$dir/large" 2>"$dir/err") || fail "after the card too large: $out $(cat "$dir/err")"
    [[ $out == "pulled 0 new, 0 changed, 0 removed; pushed 0 new,"* ]] || fail "after the card too large: $out"
fi

# The server stopped: a clear failure, the book as it was.
kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null || true
before=$(names)
if sync >/dev/null; then fail "a sync without a server succeeded"; fi
grep -q 'the sync stopped: asking the address book what changed: no answer' "$dir/err" || fail "a stopped server said: $(cat "$dir/err")"
[ "$(names)" = "$before" ] || fail "a failed sync changed the book"
echo "carddav sync with $server: all checks passed"

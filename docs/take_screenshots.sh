#!/usr/bin/env bash
# Takes the README's pictures from the real program under Xvfb, driven with
# xdotool the way a user would: the create page, the password and file
# libraries of a vault with real content, a search, the group editor, the
# three menus, the unlock page, the change-password dialog and the progress
# window of a password change.
# Usage: docs/take_screenshots.sh [--openbox] [BUILD_DIR] [en]
# --openbox runs the window manager openbox on the X server first, as a
# desktop session has one (menus, dialogs and their placement as users see
# them there). With "en" the program speaks English ([config] language=en),
# the vault holds English content and the pictures are named
# screenshot-*-en.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wm=
if [[ ${1:-} == --openbox ]]; then
  wm=openbox
  shift
fi
build=${1:-$root/build}
lang=${2:-zh_CN}
out=$root/docs
suffix=
[[ $lang == en ]] && suffix=-en
pick() { if [[ $lang == en ]]; then echo "$2"; else echo "$1"; fi; }  # Chinese, English
work=$(mktemp -d /tmp/cvXXX)  # short, so the create page shows the whole path
xvfb_pid=
wm_pid=
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/app/Corvex" "$work/Corvex"
printf '[config]\nserver=http://127.0.0.1:9\nlanguage=%s\n' "$lang" > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home" "$work/home/Documents"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work
unset QT_QPA_PLATFORM
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
if [[ $wm == openbox ]]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Up once it names itself on the root window.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

window() {  # waits for a window whose name matches $1; prints its id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [[ -n $id ]] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window $1" >&2; exit 1
}
shot() {  # window id, file
  sleep 0.6
  import -window "$1" "$out/${2%.png}$suffix.png"
}
start() {
  "$work/Corvex" "$@" >/dev/null 2>&1 &
  pid=$!
  main=$(window 'Corvex$')
}
stop() { kill "$pid"; wait "$pid" || true; pid=; }

start
shot "$main" screenshot-create.png
stop

# A vault with real content, made with corvex-cli (secrets from stdin).
cli=$build/cli/corvex-cli
vault=$work/home/Documents/MyCoffer.kdx
printf 'secret1\nsecret1\n' | "$cli" create "$vault" --password-stdin >/dev/null
group() {  # parent id, name; prints the new id
  echo secret1 | "$cli" add-group "$vault" --password-stdin --parent "$1" "$2"
}
entry() {  # group id, title, user, password, address, note
  printf 'secret1\n%s\n' "$4" |
    "$cli" add-entry "$vault" --password-stdin --group "$1" --title "$2" --user "$3" --password \
      --address "$5" --note "$6" >/dev/null
}
# A new vault has the groups 网站 (10), 邮箱 (11), APP程序 (12), 文档 (20),
# 图片 (21) and 视频 (22); in English they are renamed.
web=10 mail=11 apps=12
if [[ $lang == en ]]; then
  for pair in 10=Websites 11=Email 12=Apps 20=Documents 21=Pictures 22=Videos; do
    echo secret1 | "$cli" rename-group "$vault" --password-stdin "${pair%%=*}" "${pair#*=}" >/dev/null
  done
fi
shop=$(group 1 "$(pick 购物 Shopping)")
forum=$(group 1 "$(pick 论坛 Forums)")
dev=$(group "$web" "$(pick 开发 Development)")
entry "$web" "$(pick 知乎 Quora)" wei.zhang@163.com 'Zh!9vq2Lmx' https://www.zhihu.com/signin "$(pick 常用账号 'main account')"
entry "$web" 'Bilibili' zhangwei_88 'bL#4kT7pQs' https://passport.bilibili.com/login ''
entry "$web" "$(pick 豆瓣 Goodreads)" wei.zhang@163.com 'Db$8nR3wYe' https://accounts.douban.com "$(pick 读书、电影 'books, films')"
entry "$web" 'Wikipedia' WeiZhang 'Wk%2hF6uJn' https://zh.wikipedia.org/wiki/Special:UserLogin ''
entry "$web" "$(pick 百度网盘 Dropbox)" 138****5621 'Bd&7mC1xVa' https://pan.baidu.com "$(pick '2TB 会员，12月到期' '2 TB plan, renews in December')"
entry "$web" 'Steam' zw_gamer 'St*5pG8kLo' https://store.steampowered.com/login ''
entry "$dev" 'GitHub' zhangwei-dev 'Gh^3rT9bNm' https://github.com/login "$(pick 'two-factor: 手机 App' 'two-factor: phone app')"
entry "$dev" "$(pick 'GitLab 公司' 'GitLab at work')" wei.zhang 'Gl~6yU2cXd' https://gitlab.example.com/users/sign_in "$(pick 'VPN 内访问' 'through the VPN')"
entry "$shop" "$(pick 淘宝 eBay)" zhangwei_88 'Tb@1qW4eRt' https://login.taobao.com "$(pick 支付密码另记 'payment PIN kept apart')"
entry "$shop" "$(pick 京东 Etsy)" 138****5621 'Jd#8zX5cVb' https://passport.jd.com/new/login.aspx "$(pick 'PLUS 会员' 'member')"
entry "$shop" 'Amazon' wei.zhang@outlook.com 'Am!7uI3oPl' https://www.amazon.com/ap/signin ''
entry "$forum" 'V2EX' zhangwei 'V2$4aS6dFg' https://www.v2ex.com/signin ''
entry "$forum" "$(pick 水木社区 'Hacker News')" zwei 'Sm%9hJ2kLz' https://www.newsmth.net "$(pick 毕业后少用 'rarely used')"
entry "$mail" "$(pick 'QQ 邮箱' 'Proton Mail')" 82****317@qq.com 'Qq&5xC8vBn' https://mail.qq.com "$(pick 独立密码已开 'second password on')"
entry "$mail" "$(pick '网易 163 邮箱' 'Gmail')" wei.zhang@163.com 'Wy*2mN6bVc' https://mail.163.com ''
entry "$mail" 'Outlook' wei.zhang@outlook.com 'Ol^9kJ4hGf' https://outlook.live.com "$(pick 备用邮箱 'spare address')"
entry "$apps" "$(pick 微信 WhatsApp)" wxid_zw1988 'Wx!3dF7gHj' '' "$(pick 手机号登录 'phone number login')"
entry "$apps" "$(pick 支付宝 PayPal)" 138****5621 'Zf#6jK1lMn' '' "$(pick 登录密码 'login password')"
docs=20 photos=21
contracts=$(group 20 "$(pick 合同 Contracts)")
mkdir "$work/files"
mk() { head -c "$2" /dev/urandom > "$work/files/$1"; }
mk "$(pick 护照扫描件.pdf passport-scan.pdf)" 1843200
mk "$(pick 身份证正反面.jpg id-card.jpg)" 912384
mk "$(pick 驾驶证.jpg driving-licence.jpg)" 655360
mk 'birth-certificate.pdf' 421888
mk "$(pick 毕业证书.pdf diploma.pdf)" 2359296
mk "$(pick 2026年个税汇算.xlsx tax-return-2026.xlsx)" 48128
echo secret1 | "$cli" add "$vault" --password-stdin --group "$docs" "$work/files/"* >/dev/null 2>&1
mk 'family-trip-2025.zip' 38273024
graduation=$(pick 毕业照.jpg graduation.jpg)
mk "$graduation" 3407872
echo secret1 | "$cli" add "$vault" --password-stdin --group "$photos" "$work/files/family-trip-2025.zip" \
  "$work/files/$graduation" >/dev/null 2>&1 2>&1
lease=$(pick 租房合同.pdf lease.pdf)
mk "$lease" 3145728
echo secret1 | "$cli" add "$vault" --password-stdin --group "$contracts" "$work/files/$lease" >/dev/null 2>&1

geometry() {  # window id; prints its x and y
  xdotool getwindowgeometry "$1" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}'
}
click() {  # x, y relative to the main window; button (default 1)
  xdotool mousemove $((wx + $1)) $((wy + $2)) click "${3:-1}"
  sleep 0.4
}
around() {  # file; crops the screen around the main window's point x, y: width, height, left, top
  sleep 0.6
  import -window root -crop "$4x$5+$((wx + $2 - $6))+$((wy + $3 - $7))" +repage "$out/${1%.png}$suffix.png"
}
menu() {  # file, x, y, width, height, left, top: right-clicks at x, y and crops as around
  click "$2" "$3" 3
  around "$@"
  xdotool key Escape
  sleep 0.3
}

start "$vault"
xdotool type --window "$main" secret1
xdotool key --window "$main" Return
sleep 1.5
read -r wx wy < <(geometry "$main")
# The password library (its tab), the group 网站 (the first row of the tree),
# then an entry.
click 155 144
click 90 190
click 500 234
# A press on a cell shows its full text over it; a click beside the list hides that.
click 1000 622
shot "$main" screenshot-password-library.png
# The entry menu: a right click on the chosen row (its empty note cell).
menu screenshot-menu-entry.png 1020 234 450 190 275 48
# A search over every group, typed into the field above the list.
click 990 133
xdotool type --delay 150 wei.zhang
sleep 0.8
shot "$main" screenshot-search.png
click 1110 133
# The group menu: a right click on a group of the tree.
click 90 222 3
around screenshot-menu-group.png 90 222 300 190 85 40
# Its "新增" opens the group editor.
xdotool mousemove_relative -- -10 26 click 1
dialog=$(window '^Corvex$')
sleep 0.5
xdotool type --delay 100 "$(pick 银行 Banking)"
shot "$dialog" screenshot-group-editor.png
xdotool key Escape
sleep 0.5
# The file library: its tab, the group 文档, then a file; the file menu on
# that file (a right click).
click 70 144
click 90 190
click 500 250
shot "$main" screenshot-file-library.png
menu screenshot-menu-file.png 500 239 390 200 194 47
stop

# One large (sparse) file more, so a password change runs a while.
truncate -s 2G "$work/files/holiday-video.mp4"
echo secret1 | "$cli" add "$vault" --password-stdin --group 22 "$work/files/holiday-video.mp4" >/dev/null 2>&1

start "$vault"
shot "$main" screenshot-unlock.png
xdotool type --window "$main" secret1
xdotool key --window "$main" Return
sleep 1
# "修改密码" in the header (window placed at the work area's centre).
read -r wx wy < <(geometry "$main")
xdotool mousemove $((wx + 327)) $((wy + 83)) click 1
dialog=$(window '^Corvex$')
sleep 0.5
read -r dx dy < <(geometry "$dialog")
xdotool type secret2
# The repeat field, then "确定".
xdotool mousemove $((dx + 235)) $((dy + 173)) click 1
xdotool type secret2
shot "$dialog" screenshot-change-password.png
xdotool mousemove $((dx + 368)) $((dy + 289)) click 1
# The vault is large: the question whether to go on is answered with OK.
sleep 1
xdotool key Return
# The progress window sits at the centre of the screen (500x320).
sleep 1
import -window root -crop 500x320+450+290 +repage "$out/screenshot-progress$suffix.png"
stop

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>AboutWindow</name>
    <message>
        <source>◆◆◆作品情報◆◆◆</source>
        <translation>◆◆◆ About ZAMURO ◆◆◆</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>:/text/about.txt</source>
        <translation>:/text/about_en.txt</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>取得済み</source>
        <translation>Already downloaded</translation>
    </message>
    <message>
        <source>サーバーにファイルがありません</source>
        <translation>File not on the server</translation>
    </message>
    <message>
        <source>サーバーがアクセスを拒みました</source>
        <translation>The server refused access</translation>
    </message>
    <message>
        <source>プロキシの認証が必要です</source>
        <translation>The proxy asks for a login</translation>
    </message>
    <message>
        <source>サーバーが待ちきれず応答を打ち切りました</source>
        <translation>The server gave up waiting</translation>
    </message>
    <message>
        <source>要求が多すぎるとサーバーに断られました</source>
        <translation>Too many requests for the server</translation>
    </message>
    <message>
        <source>サーバー側でエラーが起きました</source>
        <translation>Error on the server</translation>
    </message>
    <message>
        <source>転送先をたどれませんでした</source>
        <translation>Could not follow the redirect</translation>
    </message>
    <message>
        <source>サーバーが要求を受け付けませんでした</source>
        <translation>The server refused the request</translation>
    </message>
    <message>
        <source>%1（HTTP %2）</source>
        <comment>cause, then the HTTP status</comment>
        <translation>%1 (HTTP %2)</translation>
    </message>
    <message>
        <source>サーバーに接続できません</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>接続が途中で切れました</source>
        <translation>The connection broke off</translation>
    </message>
    <message>
        <source>ホストが見つかりません</source>
        <translation>Server not found</translation>
    </message>
    <message>
        <source>時間切れになりました</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>データが届かなくなりました</source>
        <translation>The data stopped coming</translation>
    </message>
    <message>
        <source>サーバーの証明書を信頼できないか，暗号化通信に失敗しました</source>
        <translation>The server&apos;s certificate is not trusted, or the secure connection failed</translation>
    </message>
    <message>
        <source>大きさが上限を超えています</source>
        <translation>Larger than the limit</translation>
    </message>
    <message>
        <source>ディスクの空きが足りません</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>書き込みが許可されていません</source>
        <translation>No permission to write</translation>
    </message>
    <message>
        <source>ファイル名として使えない名前です</source>
        <translation>Not a name a file can have</translation>
    </message>
    <message>
        <source>中止されました</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>エラーが起きました</source>
        <translation>Something went wrong</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <comment>cause, then its technical detail</comment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>管理者（root）として実行しているため、スクリプトを実行する読み取りはサンドボックスなしでは動きません</source>
        <translation>Running as root (administrator), reading with scripts works only without the sandbox</translation>
    </message>
    <message>
        <source>スクリプトを実行する読み取りのサンドボックスを始められません</source>
        <translation>The sandbox for reading with scripts could not start</translation>
    </message>
    <message>
        <source>保護された動画のため取得できません</source>
        <translation>The video is protected (DRM) and cannot be fetched</translation>
    </message>
    <message>
        <source>ライブ配信です．録画するには録画時間を設定してください</source>
        <translation>This is a live stream; set a recording time to record it</translation>
    </message>
    <message>
        <source>動画のプレイリストを読めません</source>
        <translation>The video&apos;s playlist could not be read</translation>
    </message>
</context>
<context>
    <name>FailuresDialog</name>
    <message>
        <source>%1件のファイルを保存できませんでした．</source>
        <translation>%1 files could not be saved.</translation>
    </message>
    <message>
        <source>保存できなかったファイルの一覧</source>
        <translation>Files that could not be saved</translation>
    </message>
    <message>
        <source>参照</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>取得アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Cause</translation>
    </message>
</context>
<context>
    <name>FileOrigin</name>
    <message>
        <source>キーワードの後</source>
        <translation>after the keyword</translation>
    </message>
    <message>
        <source>img の src</source>
        <translation>img src</translation>
    </message>
    <message>
        <source>img の srcset</source>
        <translation>img srcset</translation>
    </message>
    <message>
        <source>source の src</source>
        <translation>source src</translation>
    </message>
    <message>
        <source>source の srcset</source>
        <translation>source srcset</translation>
    </message>
    <message>
        <source>遅延読み込みの data-src など</source>
        <translation>lazy-loading data-src and the like</translation>
    </message>
    <message>
        <source>遅延読み込みの data-srcset</source>
        <translation>lazy-loading data-srcset</translation>
    </message>
    <message>
        <source>大きい版の data-full など</source>
        <translation>large-version data-full and the like</translation>
    </message>
    <message>
        <source>リンク（a の href）</source>
        <translation>link (a href)</translation>
    </message>
    <message>
        <source>link の href（アイコンなど）</source>
        <translation>link href (icons and the like)</translation>
    </message>
    <message>
        <source>CSS の url()</source>
        <translation>CSS url()</translation>
    </message>
    <message>
        <source>video の src</source>
        <translation>video src</translation>
    </message>
    <message>
        <source>video の poster</source>
        <translation>video poster</translation>
    </message>
    <message>
        <source>audio の src</source>
        <translation>audio src</translation>
    </message>
    <message>
        <source>track の src</source>
        <translation>track src</translation>
    </message>
    <message>
        <source>embed・object・applet</source>
        <translation>embed, object, applet</translation>
    </message>
    <message>
        <source>iframe の src</source>
        <translation>iframe src</translation>
    </message>
    <message>
        <source>background 属性</source>
        <translation>background attribute</translation>
    </message>
    <message>
        <source>input の src</source>
        <translation>input src</translation>
    </message>
    <message>
        <source>meta（og:image など）</source>
        <translation>meta (og:image and the like)</translation>
    </message>
    <message>
        <source>マイクロデータ（itemprop）</source>
        <translation>microdata (itemprop)</translation>
    </message>
    <message>
        <source>noscript の中</source>
        <translation>inside noscript</translation>
    </message>
</context>
<context>
    <name>LoginWindow</name>
    <message>
        <source>ログイン — %1</source>
        <translation>Sign in — %1</translation>
    </message>
    <message>
        <source>完了</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>ログインで得たクッキーを保存して閉じます</source>
        <translation>Save the cookies from signing in and close</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>フォルダが見つかりません．</source>
        <translation>Folder not found.</translation>
    </message>
    <message>
        <source>フォルダではありません．</source>
        <translation>Not a folder.</translation>
    </message>
    <message>
        <source>読み込みが許可されていません．</source>
        <translation>No permission to read it.</translation>
    </message>
    <message>
        <source>ダブルクリック</source>
        <translation>Double-click</translation>
    </message>
    <message>
        <source>ここが空欄だと何も取得できません</source>
        <translation>Nothing is downloaded while this is empty</translation>
    </message>
    <message>
        <source>オンにすると，キーワードを使わず，ページが示すファイルをすべて取得します．キーワードの欄はその間使われません．</source>
        <translation>When on, every file the page names is downloaded, without the keyword. The keyword box is not used meanwhile.</translation>
    </message>
    <message>
        <source>オンにすると，ページのスクリプトを実行し，最後までスクロールしてから，ページ全体を読みます．スクリプトで作るページ向けです．</source>
        <translation>When on, the page&apos;s scripts run and the page is scrolled to its end before the whole page is read. For pages that scripts make.</translation>
    </message>
    <message>
        <source>スクリプトを実行して読む機能が入っていません（zamuro-render が見つかりません）．</source>
        <translation>Reading pages after their scripts ran is not installed (zamuro-render was not found).</translation>
    </message>
    <message>
        <source>取得の設定（Ctrl+,）</source>
        <translation>Download settings (Ctrl+,)</translation>
    </message>
    <message>
        <source>ページのファイルを一覧にして，選んだものだけ取得します（Ctrl+Enter）</source>
        <translation>Lists the page&apos;s files and downloads only those you pick (Ctrl+Enter)</translation>
    </message>
    <message>
        <source>:/text/initial_status.txt</source>
        <translation>:/text/initial_status_en.txt</translation>
    </message>
    <message>
        <source>ザムロ！</source>
        <translation>ZAMURO!</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>ザムロリスト</source>
        <translation>ZAMURO List</translation>
    </message>
    <message>
        <source>ザムロＵＲＬ</source>
        <translation>ZAMURO URL</translation>
    </message>
    <message>
        <source>ファイルの格納指定</source>
        <translation>Save files to</translation>
    </message>
    <message>
        <source>作品情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>選んで取得…</source>
        <translation>Pick…</translation>
    </message>
    <message>
        <source>ザムロＵＲＬのソース解析ボタン</source>
        <translation>Show the source of ZAMURO URL</translation>
    </message>
    <message>
        <source>ページ全体から取得（キーワードを使わない）</source>
        <translation>Whole page (no keyword)</translation>
    </message>
    <message>
        <source>スクリプトを実行してから読む</source>
        <translation>Run scripts before reading</translation>
    </message>
    <message>
        <source>フォルダを開けませんでした．

フォルダ：%1
原因：%2</source>
        <translation>Could not open the folder.

Folder: %1
Cause: %2</translation>
    </message>
    <message>
        <source>取得するページのアドレス</source>
        <translation>Address of the page to download from</translation>
    </message>
    <message>
        <source>ドライブ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>フォルダ一覧</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>ファイルの格納指定．開いたフォルダに保存します</source>
        <translation>Where files are saved: the open folder</translation>
    </message>
    <message>
        <source>ファイル一覧</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>格納先のフォルダにあるファイル</source>
        <translation>Files in the download folder</translation>
    </message>
    <message>
        <source>ページのファイルを取得します</source>
        <translation>Downloads the page&apos;s files</translation>
    </message>
    <message>
        <source>取得を中止します</source>
        <translation>Stops the download</translation>
    </message>
    <message>
        <source>ザムロを終了します</source>
        <translation>Quits ZAMURO</translation>
    </message>
    <message>
        <source>キーワード</source>
        <translation>Keyword</translation>
    </message>
    <message>
        <source>ページのソース</source>
        <translation>Page source</translation>
    </message>
    <message>
        <source>ページのソースを下の欄に表示します</source>
        <translation>Shows the page&apos;s source in the box below</translation>
    </message>
    <message>
        <source>ザムロのアイコン</source>
        <translation>ZAMURO icon</translation>
    </message>
    <message>
        <source>進み具合</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>ダブルクリックでキーワードにします</source>
        <translation>Double-click to make it the keyword</translation>
    </message>
    <message>
        <source>%1/%2件</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>%1&#x3000;%2</source>
        <comment>files, then bytes</comment>
        <translation>%1  %2</translation>
    </message>
    <message>
        <source>ページを取得できませんでした．

アドレス：%1
原因：%2</source>
        <translation>Could not fetch the page.

Address: %1
Cause: %2</translation>
    </message>
    <message>
        <source>ドライブを読み込めませんでした．

ドライブ：%1
原因：%2</source>
        <translation>Could not read the drive.

Drive: %1
Cause: %2</translation>
    </message>
    <message>
        <source>ファイルが見つかりません．

ファイル：%1</source>
        <translation>File not found.

File: %1</translation>
    </message>
    <message>
        <source>ファイルを開くプログラムを起動できませんでした．

ファイル：%1</source>
        <translation>Could not start a program to open the file.

File: %1</translation>
    </message>
    <message>
        <source>取得の途中で思わぬエラーが起きました．

原因：%1</source>
        <translation>An unexpected error stopped the download.

Cause: %1</translation>
    </message>
    <message>
        <source>ソースを取得できませんでした．

アドレス：%1
原因：%2</source>
        <translation>Could not fetch the source.

Address: %1
Cause: %2</translation>
    </message>
    <message>
        <source>ザムロＵＲＬのページをブラウザーの窓で開きます．ログインして閉じると，そのクッキーが次からの取得に使われます</source>
        <translation>Opens the page in a browser window. Sign in and close it: its cookies are used by the next harvests</translation>
    </message>
    <message>
        <source>ログイン…</source>
        <translation>Sign in…</translation>
    </message>
</context>
<context>
    <name>Notification</name>
    <message>
        <source>%1
保存：%2件&#x3000;失敗：%3件&#x3000;既存のため省略：%4件</source>
        <translation>%1
Saved: %2   Failed: %3   Skipped as already there: %4</translation>
    </message>
</context>
<context>
    <name>Picker</name>
    <message>
        <source>ライブ</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>0で制限なし</source>
        <translation>0 for no limit</translation>
    </message>
    <message>
        <source>選んで取得 — %1</source>
        <translation>Pick and Download — %1</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>画像</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>動画</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>音声</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>拡張子</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>最小の幅</source>
        <translation>Smallest width</translation>
    </message>
    <message>
        <source>最大の幅</source>
        <translation>Largest width</translation>
    </message>
    <message>
        <source>最小の高さ</source>
        <translation>Smallest height</translation>
    </message>
    <message>
        <source>最大の高さ</source>
        <translation>Largest height</translation>
    </message>
    <message>
        <source>最小のKiB</source>
        <translation>Smallest KiB</translation>
    </message>
    <message>
        <source>最大のKiB</source>
        <translation>Largest KiB</translation>
    </message>
    <message>
        <source>アドレスに含む文字（/正規表現/）</source>
        <translation>Text in the address (/regex/)</translation>
    </message>
    <message>
        <source>アドレスに含む文字</source>
        <translation>Text in the address</translation>
    </message>
    <message>
        <source>このサイトだけ</source>
        <translation>This site only</translation>
    </message>
    <message>
        <source>同じ内容は隠す</source>
        <translation>Hide duplicates</translation>
    </message>
    <message>
        <source>いちばん大きい版だけ</source>
        <translation>Largest version only</translation>
    </message>
    <message>
        <source>並べ方</source>
        <translation>Sort by</translation>
    </message>
    <message>
        <source>ページの順</source>
        <translation>Page order</translation>
    </message>
    <message>
        <source>画素数</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <source>バイト数</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>〜</source>
        <translation>to</translation>
    </message>
    <message>
        <source>幅</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>高さ</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>すべて選択</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>選択なし</source>
        <translation>Select None</translation>
    </message>
    <message>
        <source>選択を反転</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>取得</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1件中%2件を選択（合計 %3）</source>
        <translation>%2 of %1 selected (%3 in all)</translation>
    </message>
    <message>
        <source>%1
%2&#x3000;%3&#x3000;%4</source>
        <translation>%1
%2   %3   %4</translation>
    </message>
    <message>
        <source>
ページでの出現：</source>
        <translation>
Found in the page as: </translation>
    </message>
    <message>
        <source>
ページでの記述：</source>
        <translation>
Written in the page as: </translation>
    </message>
    <message>
        <source>
取得できませんでした：</source>
        <translation>
Could not be fetched: </translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>取得</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>接続</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>読み取り</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>同時に取得するファイル数</source>
        <translation>Files downloaded at once</translation>
    </message>
    <message>
        <source>１つのサーバーへの，また全体での接続の数です（HTTP/1.1 では１接続に１ファイル）</source>
        <translation>Connections to one server and in all (one file a connection with HTTP/1.1)</translation>
    </message>
    <message>
        <source>HTTP/2 のサーバーで１つの接続に同時に流すファイルの数です（サーバーの上限まで）</source>
        <translation>Files sent at once over one connection to an HTTP/2 server (up to the server&apos;s limit)</translation>
    </message>
    <message>
        <source>取得するファイルの種類</source>
        <translation>File types to download</translation>
    </message>
    <message>
        <source>読み取り方に合わせる</source>
        <translation>As suits the reading</translation>
    </message>
    <message>
        <source>従来の１３種類</source>
        <translation>The classic 13 types</translation>
    </message>
    <message>
        <source>画像・動画・音声</source>
        <translation>Pictures, video, sound</translation>
    </message>
    <message>
        <source>自分で指定する</source>
        <translation>My own list</translation>
    </message>
    <message>
        <source>指定する拡張子</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>例：jpg, png, webp</source>
        <translation>e.g. jpg, png, webp</translation>
    </message>
    <message>
        <source>拡張子をカンマか空白で区切って入力します</source>
        <translation>Extensions separated by commas or spaces</translation>
    </message>
    <message>
        <source>同じ名前のファイルがあるとき</source>
        <translation>When a file of the same name exists</translation>
    </message>
    <message>
        <source>置き換える</source>
        <translation>Replace it</translation>
    </message>
    <message>
        <source>取得しない</source>
        <translation>Skip the download</translation>
    </message>
    <message>
        <source>両方残す（新しい方に番号を付ける）</source>
        <translation>Keep both (number the new one)</translation>
    </message>
    <message>
        <source>中断した大きなファイル（1 MiB 以上）は次回に続きから取得する</source>
        <translation>Resume interrupted large files (1 MiB or more) next time</translation>
    </message>
    <message>
        <source>ファイルの更新日時をサーバーが示す日時にする</source>
        <translation>Give files the server&apos;s modification time</translation>
    </message>
    <message>
        <source>サーバーが示すファイル名で保存する（ページ全体から取得するとき）</source>
        <translation>Use the file name the server gives (whole-page reading)</translation>
    </message>
    <message>
        <source>同じ画像の大きさ違いは一番大きいものだけを取得する</source>
        <translation>Of a picture&apos;s sizes, download only the largest</translation>
    </message>
    <message>
        <source>取得するファイルの種類：</source>
        <translation>File types:</translation>
    </message>
    <message>
        <source>指定する拡張子：</source>
        <translation>Extensions:</translation>
    </message>
    <message>
        <source>同じ名前のファイルがあるとき：</source>
        <translation>If the name exists:</translation>
    </message>
    <message>
        <source>接続を待つ時間</source>
        <translation>Connection time-out</translation>
    </message>
    <message>
        <source>受信が止まってから待つ時間</source>
        <translation>Stall time-out</translation>
    </message>
    <message>
        <source>ページの大きさの上限</source>
        <translation>Largest page</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>ページのアドレスをRefererとして送る</source>
        <translation>Send the page&apos;s address as Referer</translation>
    </message>
    <message>
        <source>空欄：ZAMURO/バージョン</source>
        <translation>Empty: ZAMURO/version</translation>
    </message>
    <message>
        <source>追加のヘッダー</source>
        <translation>Extra headers</translation>
    </message>
    <message>
        <source>例：Accept-Language: ja</source>
        <translation>e.g. Accept-Language: en</translation>
    </message>
    <message>
        <source>「名前: 値」を１行に１つ，ページとすべてのファイルの要求に付けます</source>
        <translation>One &quot;Name: value&quot; a line, sent with the page&apos;s and every file&apos;s request</translation>
    </message>
    <message>
        <source>クッキーのファイル</source>
        <translation>Cookies file</translation>
    </message>
    <message>
        <source>空欄：使わない</source>
        <translation>Empty: none</translation>
    </message>
    <message>
        <source>ブラウザーの拡張機能などが書き出す cookies.txt（Netscape 形式）です．書き換えることはありません</source>
        <translation>A cookies.txt (Netscape format) as browser add-ons write it. It is never changed</translation>
    </message>
    <message>
        <source>参照…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>クッキーのファイルを選ぶ</source>
        <translation>Choose the cookies file</translation>
    </message>
    <message>
        <source>同じサーバーへの要求の間隔</source>
        <translation>Pause between requests to a server</translation>
    </message>
    <message>
        <source>間隔を 0.5 倍から 1.5 倍の間で変える</source>
        <translation>Vary the pause between 0.5 and 1.5 times</translation>
    </message>
    <message>
        <source>転送速度の上限</source>
        <translation>Download rate limit</translation>
    </message>
    <message>
        <source>空欄：制限なし</source>
        <translation>Empty: no limit</translation>
    </message>
    <message>
        <source>１秒あたりのバイト数です．K，M，G を付けられます（例：500K，2M）</source>
        <translation>Bytes a second; K, M or G may follow (e.g. 500K, 2M)</translation>
    </message>
    <message>
        <source>追加のヘッダー（１行に１つ）：</source>
        <translation>Extra headers (one a line):</translation>
    </message>
    <message>
        <source>転送速度の上限（１秒あたり）：</source>
        <translation>Rate limit (a second):</translation>
    </message>
    <message>
        <source>「ページ全体から取得」を最初から選ぶ</source>
        <translation>Start with &quot;Whole page&quot; chosen</translation>
    </message>
    <message>
        <source>リンク先のページも読む</source>
        <translation>Also read the pages it links to</translation>
    </message>
    <message>
        <source>ページがリンクしているページも読み，そこにあるファイルも取得します</source>
        <translation>Reads the pages the page links to as well, and downloads their files too</translation>
    </message>
    <message>
        <source>ほかのサイトのページも読む</source>
        <translation>Also pages of other sites</translation>
    </message>
    <message>
        <source>空欄：すべて（例：/photo/）</source>
        <translation>Empty: all (e.g. /photo/)</translation>
    </message>
    <message>
        <source>アドレスのどこかがこの正規表現に合うページだけを読みます</source>
        <translation>Reads only pages whose address matches this regular expression somewhere</translation>
    </message>
    <message>
        <source>読むページの数の上限</source>
        <translation>Most pages to read</translation>
    </message>
    <message>
        <source>ページが rel=&quot;next&quot; で示す次のページを，この数だけたどって取得します（0：たどらない）</source>
        <translation>Follows this many next pages the page names with rel=&quot;next&quot; (0: none)</translation>
    </message>
    <message>
        <source>たどったページでも robots.txt に従わない</source>
        <translation>Ignore robots.txt on followed pages</translation>
    </message>
    <message>
        <source>取得済みのファイルを記録して次回は省く</source>
        <translation>Remember downloaded files and skip them next time</translation>
    </message>
    <message>
        <source>取得したファイルのアドレスを記録し，次からはそのアドレスを取得しません</source>
        <translation>Records the address of each file downloaded and never downloads it again</translation>
    </message>
    <message>
        <source>保存先のサブフォルダ</source>
        <translation>Subfolder</translation>
    </message>
    <message>
        <source>空欄：分けない（例：{host}/{page}）</source>
        <translation>Empty: none (e.g. {host}/{page})</translation>
    </message>
    <message>
        <source>ダウンロード先の中に，ページごとのフォルダを作って保存します．
{host}：ページのサーバー名
{page}：ページの題名（ないときはアドレスの最後の部分）
{date}：取得した日（YYYY-MM-DD）
「/」：フォルダの区切り</source>
        <translation>Saves each page&apos;s files in a folder of its own inside the download folder.
{host}: the page&apos;s server
{page}: the page&apos;s title (or the last part of its address)
{date}: the day of the download (YYYY-MM-DD)
&quot;/&quot;: between folders</translation>
    </message>
    <message>
        <source>言語</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>日本語</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>システムに合わせる</source>
        <translation>As the system</translation>
    </message>
    <message>
        <source>次にザムロを起動したときから変わります．</source>
        <translation>Takes effect the next time ZAMURO starts.</translation>
    </message>
    <message>
        <source>cookies.txt (*.txt);;すべてのファイル (*)</source>
        <translation>cookies.txt (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>「%1」は%2から%3までの数で入力してください．</source>
        <translation>&quot;%1&quot; must be a number from %2 to %3.</translation>
    </message>
    <message>
        <source>指定する拡張子を正しく入力してください．

拡張子をカンマか空白で区切って入力します（例：jpg, png, webp）．使える文字は英数字と「_」「-」で，１つ%1文字まで，%2個までです．</source>
        <translation>The extensions are not right.

Type them separated by commas or spaces (e.g. jpg, png, webp): letters, digits, &quot;_&quot; and &quot;-&quot;, at most %1 characters each and %2 in all.</translation>
    </message>
    <message>
        <source>「追加のヘッダー」の「%1」は「名前: 値」の形で入力してください．

名前に使えるのは英数字と「-」などの記号で，空白は使えません．</source>
        <translation>The extra header &quot;%1&quot; must be written &quot;Name: value&quot;.

A name has letters, digits and marks such as &quot;-&quot;, but no spaces.</translation>
    </message>
    <message>
        <source>「追加のヘッダー」は%1行までで入力してください．</source>
        <translation>At most %1 extra headers, please.</translation>
    </message>
    <message>
        <source>「クッキーのファイル」を読めません（%1）．</source>
        <translation>Cannot read the cookies file (%1).</translation>
    </message>
    <message>
        <source>「転送速度の上限」は１秒あたりのバイト数を 500K，2M のように入力してください（空欄：制限なし）．</source>
        <translation>Type the download rate limit in bytes a second, such as 500K or 2M (empty: no limit).</translation>
    </message>
    <message>
        <source>%1：</source>
        <comment>a row&apos;s label</comment>
        <translation>%1:</translation>
    </message>
    <message>
        <source>「%1」は改行を含まない１行で入力してください．</source>
        <translation>&quot;%1&quot; must be a single line.</translation>
    </message>
    <message>
        <source>「%1」は正しい正規表現で入力してください（%2）．</source>
        <translation>&quot;%1&quot; must be a valid regular expression (%2).</translation>
    </message>
    <message>
        <source>「%1」は {host}，{page}，{date} と文字を「/」で区切って入力してください（例：{host}/{page}）．</source>
        <translation>Write &quot;%1&quot; with {host}, {page}, {date} and text, folders separated by &quot;/&quot; (e.g. {host}/{page}).</translation>
    </message>
    <message>
        <source>「%1」を正しく入力してください．</source>
        <translation>&quot;%1&quot; is not valid.</translation>
    </message>
    <message>
        <source>動画の画質</source>
        <translation>Video quality</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>Best</translation>
    </message>
    <message>
        <source>%1 ライン以下で最高</source>
        <translation>Best up to %1 lines</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Lowest</translation>
    </message>
    <message>
        <source>録画しない</source>
        <translation>Do not record</translation>
    </message>
    <message>
        <source>動画の画質：</source>
        <translation>Video quality:</translation>
    </message>
    <message>
        <source>選んだブラウザーのクッキーを，取得するサーバーの分だけ送ります．ブラウザーのファイルは読むだけで，書き換えることはありません</source>
        <translation>Sends the chosen browser&apos;s cookies, only those of the servers fetched from. The browser&apos;s files are only read, never changed</translation>
    </message>
    <message>
        <source>クッキーを使うブラウザー</source>
        <translation>Browser whose cookies to use</translation>
    </message>
    <message>
        <source>ログイン情報を消去</source>
        <translation>Forget sign-ins</translation>
    </message>
    <message>
        <source>ログインで得たクッキーを消去する</source>
        <translation>Delete the cookies from signing in</translation>
    </message>
    <message>
        <source>「ログイン…」で保存したクッキーをすべて消去します</source>
        <translation>Deletes every cookie saved by &quot;Sign in…&quot;</translation>
    </message>
    <message>
        <source>ログイン情報を消去できません（%1）．</source>
        <translation>The sign-ins could not be forgotten (%1).</translation>
    </message>
    <message>
        <source>１つの接続で同時に取得する数（HTTP/2）</source>
        <translation>Files per connection (HTTP/2)</translation>
    </message>
    <message>
        <source>失敗したときの再試行の回数</source>
        <translation>Retries after a failure</translation>
    </message>
    <message>
        <source>ライブ配信の録画時間（秒）</source>
        <translation>Live recording time (s)</translation>
    </message>
    <message>
        <source>ライブ配信をその時点から，この秒数まで録画します（0：録画せず失敗とします）</source>
        <translation>Records a live stream from now for up to this many seconds (0: do not record; the stream fails)</translation>
    </message>
    <message>
        <source>サンドボックスなしでスクリプトを実行する（root のとき）</source>
        <translation>Run scripts without the sandbox (as root)</translation>
    </message>
    <message>
        <source>読むページのアドレスの条件（正規表現）</source>
        <translation>Page addresses to read (regex)</translation>
    </message>
    <message>
        <source>次のページをたどる数（rel=&quot;next&quot;）</source>
        <translation>Next pages to follow (rel=&quot;next&quot;)</translation>
    </message>
    <message>
        <source>ブラウザーのクッキーを使う</source>
        <translation>Use the browser&apos;s cookies</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>ホストのIPアドレスを調べています．</source>
        <translation>Looking up the server&apos;s address…</translation>
    </message>
    <message>
        <source>ホストのIPアドレスを見つけました．</source>
        <translation>Found the server&apos;s address.</translation>
    </message>
    <message>
        <source>ホストとの接続処理を行っています．</source>
        <translation>Connecting to the server…</translation>
    </message>
    <message>
        <source>ホストと正常に接続しました．</source>
        <translation>Connected to the server.</translation>
    </message>
    <message>
        <source>ホストに要求を送信しています．</source>
        <translation>Sending the request…</translation>
    </message>
    <message>
        <source>正常に送信しました．</source>
        <translation>Request sent.</translation>
    </message>
    <message>
        <source>ホストからの応答を受信しています．</source>
        <translation>Receiving the answer…</translation>
    </message>
    <message>
        <source>ホストからの応答を正常に受信しました．</source>
        <translation>Answer received.</translation>
    </message>
    <message>
        <source>ホストとの接続を解除しています．</source>
        <translation>Closing the connection…</translation>
    </message>
    <message>
        <source>ホストとの接続を正常に解除しました．</source>
        <translation>Connection closed.</translation>
    </message>
    <message>
        <source>通信中にエラーが発生しました．</source>
        <translation>A network error occurred.</translation>
    </message>
    <message>
        <source>要求処理が完了し，すべてのデータが受信されました．</source>
        <translation>Request complete: all data received.</translation>
    </message>
    <message>
        <source>終了．</source>
        <translation>Done.</translation>
    </message>
    <message>
        <source>ファイルが存在しない．</source>
        <translation>No files found.</translation>
    </message>
    <message>
        <source>ページを取得できませんでした．</source>
        <translation>Could not fetch the page.</translation>
    </message>
    <message>
        <source>中止しました．</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <source>スクリプトで作るページのようです．「スクリプトを実行してから読む」をお試しください．</source>
        <translation> The page seems to be made by scripts: try &quot;Run scripts first&quot;.</translation>
    </message>
    <message>
        <source>終了．%1件のファイルを保存できませんでした．</source>
        <translation>Done. %1 files could not be saved.</translation>
    </message>
    <message>
        <source>%1ページを読みました．</source>
        <translation> Read %1 pages.</translation>
    </message>
    <message>
        <source>robots.txt により%1ページを読みませんでした．</source>
        <translation> robots.txt kept %1 pages from being read.</translation>
    </message>
    <message>
        <source>スクリプトを実行してページを読んでいます（%1秒）</source>
        <translation>Reading the page with its scripts (%1 s)</translation>
    </message>
</context>
</TS>

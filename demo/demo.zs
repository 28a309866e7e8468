# The Zanther demo: a menu of mouse areas and keys that plays the film
# film.zth (scripts/demo.sh draws its pictures and compresses them with
# ZanthC), writes a page of text, asks for a name and ends cleanly.
SCREENWINDOWTITLE "Zanther demo"
SCREENGRAPHICS Ok 320 240
IF Ok = 0 GOTO 'NoScreen'
FILEEXISTS HaveFilm 'film.zth'
# The menu's own bright colours (value: red + green * 256 + blue * 65536) in
# entries 224 to 231. The film's pictures use entries 10 to 209 (run.sh has
# ZanthC make them there), and the lock keeps the film's palette from
# replacing the menu's colours while it plays. Entry 0 stays black.
VARSET White 224
VARSET TitleBar 225
VARSET Green 226
VARSET Orange 227
VARSET Red 228
VARSET Grey 229
VARSET Yellow 230
VARSET Cyan 231
BITMAPALLOC Colours 1 1
BITMAPGETPALETTE Colours
BITMAPSETPALETTEVALUE Colours White 16777215
BITMAPSETPALETTEVALUE Colours TitleBar 12081192
BITMAPSETPALETTEVALUE Colours Green 4759086
BITMAPSETPALETTEVALUE Colours Orange 2128864
BITMAPSETPALETTEVALUE Colours Red 3289800
BITMAPSETPALETTEVALUE Colours Grey 13684944
BITMAPSETPALETTEVALUE Colours Yellow 4249855
BITMAPSETPALETTEVALUE Colours Cyan 16768895
BITMAPSETPALETTE Colours
BITMAPFREE Colours
SCREENPALETTELOCK 224 8 1
SCREENFORCEPALETTEZEROBLACK 1
# The pointer over the film button: a small triangle (index 0 is transparent).
BITMAPALLOC Hand 11 11
BITMAPCLEAR Hand 0
BITMAPLINE Hand 0 0 0 10 White
BITMAPLINE Hand 0 0 10 5 White
BITMAPLINE Hand 0 10 10 5 White
BITMAPFILLEDBOX Hand 1 3 3 5 Yellow

:Menu
SCREENCLEAR 0
MOUSEREMOVEALL
SCREENFILLEDBOX 0 0 320 28 TitleBar
TEXTCOLOR White
TEXTBACKCOLOR TitleBar
TEXTSETXY 72 6
TEXT "Zanther demo menu"
VARSET Colour Green
VARSET Top 64
VARSET Label "P   Play the film"
VARSET Area 'PLAY'
VARSET Cursor Hand
GOSUB 'Button'
VARSET Colour Orange
VARSET Top 108
VARSET Label "T   Text and typing"
VARSET Area 'TEXT'
VARSET Cursor 0
GOSUB 'Button'
VARSET Colour Red
VARSET Top 152
VARSET Label "Q   Quit"
VARSET Area 'QUIT'
GOSUB 'Button'
TEXTCOLOR Grey
TEXTBACKCOLOR 0
TEXTSETXY 8 204
TEXT "Click a button or press P, T or Q."
IF HaveFilm = 0 TEXT "(no film.zth: the film button beeps)"

:Choose
INPUTCHAR Choice
STRUCASE Choice Choice
IF Choice = 'PLAY' GOTO 'Play'
IF Choice = 'P' GOTO 'Play'
IF Choice = 'TEXT' GOTO 'Page'
IF Choice = 'T' GOTO 'Page'
IF Choice = 'F1' GOTO 'Page'
IF Choice = 'QUIT' GOTO 'Quit'
IF Choice = 'Q' GOTO 'Quit'
IF Choice = 'ESCAPE' GOTO 'Quit'
IF Choice = 'ALT F4' GOTO 'Quit'
SOUND 220 60
GOTO 'Choose'

# A button: Colour, Top, Label, Area and Cursor as set by the caller.
:Button
SCREENFILLEDBOX 40 Top 240 34 Colour
SCREENBOX 40 Top 240 34 White
COMPUTE TextTop Top + 9
TEXTCOLOR White
TEXTBACKCOLOR Colour
TEXTSETXY 64 TextTop
TEXTNOCR Label
MOUSEADD Area 40 Top 240 34 Cursor
RETURN

:Play
SOUND 660 80
IF HaveFilm = 0 GOTO 'Choose'
SCREENCLEAR 0
TEXTCOLOR White
TEXTBACKCOLOR 0
TEXTSETXY 52 200
TEXT "Playing film.zth twice ..."
ANIMATIONPLAY Played -1 -1 2 16 'film'
GOTO 'Menu'

:Page
SCREENCLEAR 0
TEXTCOLOR White
TEXTBACKCOLOR 0
TEXTSETXY 0 0
TEXTBEGIN
  ZanthScript writes text with its
  built-in 8 x 16 font, code page 437:
  Say ­Hola! ¨Qu‚ tal? « ® ¯ ¦ §.
  (this page is a TEXTBEGIN block)
TEXTEND
TEXTCOLOR Yellow
TEXT ""
TEXTCOLOR White
INPUTSTR Name 16 "Your name: "
IF Name = '' VARSET Name "stranger"
TEXTCOLOR Cyan
TEXT "Hello, %Name%!"
TEXTCOLOR Grey
TEXT "A key or a click goes back."
INPUTCHAR Any
GOTO 'Menu'

:Quit
INPUTMSGWIN Sure 0 0 4 "Leave the Zanther demo?"
IF Sure = 8 GOTO 'Menu'
SCREENTEXT
END

:NoScreen
INPUTMSGWIN Any 0 0 0 "The demo needs a graphics window."
END

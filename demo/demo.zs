# The Zanther demo: a menu of mouse areas and keys that plays the film
# film.zth (scripts/demo.sh draws its pictures and compresses them with
# ZanthC), writes a page of text, asks for a name and ends cleanly.
SCREENWINDOWTITLE "Zanther demo"
SCREENGRAPHICS Ok 320 240
IF Ok = 0 GOTO 'NoScreen'
FILEEXISTS HaveFilm 'film.zth'
# The pointer over the film button: a small triangle (index 0 is transparent).
BITMAPALLOC Hand 11 11
BITMAPCLEAR Hand 0
BITMAPLINE Hand 0 0 0 10 63
BITMAPLINE Hand 0 0 10 5 63
BITMAPLINE Hand 0 10 10 5 63
BITMAPFILLEDBOX Hand 1 3 3 5 40

:Menu
SCREENCLEAR 0
MOUSEREMOVEALL
SCREENFILLEDBOX 0 0 320 28 244
TEXTCOLOR 63
TEXTBACKCOLOR 244
TEXTSETXY 72 6
TEXT "Zanther demo menu"
VARSET Colour 172
VARSET Top 64
VARSET Label "P   Play the film"
VARSET Area 'PLAY'
VARSET Cursor Hand
GOSUB 'Button'
VARSET Colour 236
VARSET Top 108
VARSET Label "T   Text and typing"
VARSET Area 'TEXT'
VARSET Cursor 0
GOSUB 'Button'
VARSET Colour 108
VARSET Top 152
VARSET Label "Q   Quit"
VARSET Area 'QUIT'
GOSUB 'Button'
TEXTCOLOR 40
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
SCREENBOX 40 Top 240 34 63
COMPUTE TextTop Top + 9
TEXTCOLOR 63
TEXTBACKCOLOR Colour
TEXTSETXY 64 TextTop
TEXTNOCR Label
MOUSEADD Area 40 Top 240 34 Cursor
RETURN

:Play
SOUND 660 80
IF HaveFilm = 0 GOTO 'Choose'
SCREENCLEAR 0
TEXTCOLOR 63
TEXTBACKCOLOR 0
TEXTSETXY 52 200
TEXT "Playing film.zth twice ..."
ANIMATIONPLAY Played -1 -1 2 16 'film'
GOTO 'Menu'

:Page
SCREENCLEAR 0
TEXTCOLOR 63
TEXTBACKCOLOR 0
TEXTSETXY 0 0
TEXTBEGIN
  ZanthScript writes text with its
  built-in 8 x 16 font, code page 437:
  Say ­Hola! ¨Qu‚ tal? « ® ¯ ¦ §.
  (this page is a TEXTBEGIN block)
TEXTEND
TEXTCOLOR 200
TEXT ""
TEXTCOLOR 63
INPUTSTR Name 16 "Your name: "
IF Name = '' VARSET Name "stranger"
TEXTCOLOR 180
TEXT "Hello, %Name%!"
TEXTCOLOR 40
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

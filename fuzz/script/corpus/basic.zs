VARSET A 5
:Loop # x
VARSET B = "q%C%" ; VARSET C ,x
IF %A% >= 10 GOTO Loop

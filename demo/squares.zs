# ZanthScript demo: counts, computes and writes a small report.
DEBUGFILE 'demo_trace.log'
VARSET Total 0
VARSET I 1
:Loop
COMPUTE Square I * I
COMPUTE Total Total + Square
STRLPAD Line 6 Square
DEBUGTEXT 'square of %I% = %Line%'
COMPUTE I I + 1
IF I <= 5 GOTO 'Loop'
GOSUB 'Report'
END

:Report
STRUCASE Title 'sum of squares'
FILECREATE Out 'demo_report.txt'
FILEWRITE Out '%Title%: %Total%'
FILECLOSE Out
RETURN

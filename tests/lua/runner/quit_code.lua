-- Host.Quit's code becomes the process exit status, after the frame it was asked in.
Host.Quit(7)

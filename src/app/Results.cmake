# The result cards, the card strip (shared with History) and the Results screen.

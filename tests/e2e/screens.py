"""Whole screens of the game as a 80 x 25 pane shows them, for the snapshots."""

BLANK = [""] * 25


def _screen(lines):
    """25 rows from {row: text} (rows counted from 1)."""
    rows = list(BLANK)
    for row, text in lines.items():
        rows[row - 1] = text
    return rows


TITLE = _screen({
    4: " " * 34 + "TAVRIN  v2.20",
    6: " " * 39 + "by",
    7: " " * 32 + "The Tavrin Makers",
    10: "     Do you want instructions? <r/y/N>",
})

RESET_PROMPT_ROW = "     Are you sure you want to reset high-score? <y/N>"

INSTRUCTIONS = _screen({
    **{row: text for row, text in enumerate(TITLE, start=1) if text},
    12: "     The object of the game is to guess a number in the fewest guesses. The",
    13: "     range of the number is determined by the level selected, from 1 to 10.",
    14: "     The range is determined by 50 times the level. So the range for level",
    15: "     7 would be 1 to 350. Score is determined by the level and guesses. The",
    16: "     higher the level and lower the guesses, the higher the score. Games",
    17: "     consist of 10 numbers with a maximum guess of determined by the level.",
    18: "     Hit 'Q' anytime to quit game in process.",
    20: "     Hit any key to begin",
})


def first_level_prompt(hi_score):
    """The board of a new game, waiting for the level of round 1."""
    hi = f"Hi-score: {hi_score}".ljust(22)
    return _screen({
        2: "      ┌──────────────────────┐                   ┌────────────────────┐",
        3: f"      │{hi}│                   │Game #1             │",
        4: "      ├──────────────────────┤      TAVRIN       ├────────────────────┤",
        5: "      │Your score: 0         │       v2.20       │Try #1              │",
        6: "      ├──────────────────────┤                   ├────────────────────┤",
        7: "      │Last guess: 0         │                   │Current level: 0    │",
        8: "      │                      │                   ├────────────────────┤",
        9: "      └──────────────────────┘                   │Range: 1 to 0       │",
        10: " " * 49 + "├────────────────────┤",
        11: " " * 49 + "│Maximum try: 0      │",
        12: " " * 49 + "└────────────────────┘",
        13: "       Enter your guess:",
        17: "       Enter level:",
        18: "       Choose from 1 to 10",
    })


# Keys that have no character of their own, as tmux names them, and control
# keys: all are to be ignored where a number or an answer is asked for.
# PgDn (NPage) carries the scan code of "Q"; Alt+Q, Alt+N, Alt+Y must not act
# as their letters; F5 and F10 are sent with digits in them, and so are the
# keys with Shift, Ctrl or Alt.
KEYS_WITHOUT_CHARACTER = ["Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage",
                          "IC", "DC", "F1", "F5", "F10", "F12", "BTab", "M-q", "M-n", "M-y",
                          "C-Left", "C-NPage", "S-F5", "M-F1", "C-Up"]
CONTROL_KEYS = ["C-c", "C-z", "C-\\", "C-s", "C-q", "Tab"]
IGNORED_KEYS = KEYS_WITHOUT_CHARACTER + CONTROL_KEYS

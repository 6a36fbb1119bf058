/* The least a program can do to show each episode's first screen: clear the
   terminal and draw the same cells in one write, then wait for a line (so it
   can be measured exactly like the episode, which waits at its menu).
     first_screen shootout | commrepair
     first_screen countdown MINUTES   (writes TEMP.BAT from DIEH and DIEM)
   The baseline of the start-up figures of bench/run.sh. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct piece {
  int row, column;
  const char* sgr; /* colour as SGR parameters */
  const char* text;
};

#define BAR "\xe2\x96\x8c" /* the left half block */

static const struct piece duel[] = {
    {1, 15, "91", "      Orun is Excellent"},
    {2, 10, "90", "/--------------------------------------\\"},
    {3, 10, "90", BAR "                                      " BAR},
    {4, 10, "90", BAR "/------\\    /------------\\    /------\\" BAR},
    {5, 10, "90", BAR BAR "      " BAR "    " BAR "            " BAR "    " BAR "      " BAR BAR},
    {6, 10, "90", BAR "\\------/    \\------------/    \\------/" BAR},
    {7, 10, "90", BAR "                                      " BAR},
    {8, 10, "90", "\\-----------------DOOR-----------------/"},
    {5, 12, "37", "PILLAR"},
    {5, 24, "37", "QUELMS TABLE"},
    {5, 42, "37", "PILLAR"},
    {3, 30, "5;91", "-ORUN-"},
    {7, 24, "5;93", "-PELM-"},
    {9, 15, "93", "   Pelm's jersey is ruffled"},
    {11, 2, "32", "You have"},
    {11, 10, "35", " 17 "},
    {11, 14, "32", "action points..."},
    {12, 1, "32", " L) Move Left"},
    {12, 29, "35", " 3 "},
    {12, 32, "32", "action points"},
    {13, 1, "32", " R) Move Right"},
    {13, 29, "35", " 3 "},
    {13, 32, "32", "action points"},
    {14, 1, "32", " C) Crouch"},
    {14, 29, "35", " 2 "},
    {14, 32, "32", "action points"},
    {15, 1, "32", " S) Sniper Shot"},
    {15, 29, "35", " 11 "},
    {15, 33, "32", "action points"},
    {16, 1, "32", " Q) Quick Shot"},
    {16, 29, "35", " 7 "},
    {16, 32, "32", "action points"},
    {17, 1, "32", " D) Panicked Double Shot"},
    {17, 29, "35", " 12 "},
    {17, 33, "32", "action points"},
    {18, 1, "32", " E) End Turn"},
    {19, 1, "32", "? "},
    {0, 0, 0, 0},
};

static const struct piece repair[] = {
    {1, 1, "32", "There sure are lots of parts here..."},
    {2, 1, "32", ""},
    {0, 0, 0, 0},
};

static void draw(const struct piece* p) {
  static char out[8192];
  size_t n = (size_t)snprintf(out, sizeof out, "\x1b[0;40m\x1b[H\x1b[2J");
  for (; p->row; ++p)
    n += (size_t)snprintf(out + n, sizeof out - n, "\x1b[%d;%dH\x1b[0;%s;40m%s", p->row, p->column, p->sgr, p->text);
  const char* at = out;
  while (n > 0) {
    const ssize_t w = write(1, at, n);
    if (w <= 0) exit(1);
    at += w;
    n -= (size_t)w;
  }
}

static void wait_for_line(void) {
  int c;
  while ((c = getchar()) != EOF && c != '\n' && c != '\r') {
  }
}

static int write_time(int minutes) {
  const char* h = getenv("DIEH");
  const char* m = getenv("DIEM");
  int total = 60 * (h ? atoi(h) : 0) + (m ? atoi(m) : 0);
  if (total > 0) total -= minutes;
  FILE* f = fopen("TEMP.BAT", "wb");
  if (!f) return 1;
  fprintf(f, "@echo off\r\nset DIEH=%2d\r\nset DIEM=%2d", total / 60, total % 60);
  return fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  const char* which = argc > 1 ? argv[1] : "";
  if (strcmp(which, "countdown") == 0) return write_time(argc > 2 ? atoi(argv[2]) : 0);
  if (strcmp(which, "shootout") == 0) {
    draw(duel);
  } else if (strcmp(which, "commrepair") == 0) {
    draw(repair);
  } else {
    fprintf(stderr, "usage: %s shootout|commrepair|countdown [MINUTES]\n", argv[0]);
    return 2;
  }
  wait_for_line();
  return 0;
}

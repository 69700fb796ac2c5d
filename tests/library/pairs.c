/*
 * Finds a conversion's data files by scanning a constant table for an exact match on both coding
 * words, in order.
 */
#include "pairs.h"

#include <stddef.h>
#include <string.h>

/* Two NULLs still make a known pair: open_case then reads no file and passes empty tables. */
const struct pair pairs[PAIR_COUNT] = {
    {"-gb", "-big", "halvetgb.cod", "halvetgb.wrd"},
    {"-gb", "-ibm", "halvetgb.cod", "halvetgb.wrd"},
    {"-gb", "-jis", "halvetgj.cod", "halvetgj.wrd"},
    {"-big", "-gb", "halvetbg.cod", "halvetbg.wrd"},
    {"-big", "-ibm", NULL, NULL},
    {"-big", "-jis", "halvetbj.cod", "halvetbj.wrd"},
    {"-jis", "-gb", "halvetjg.cod", "halvetjg.wrd"},
    {"-jis", "-big", "halvetjb.cod", "halvetjb.wrd"},
    {"-ibm", "-big", NULL, NULL},
    {"-ibm", "-gb", "halvetbg.cod", "halvetbg.wrd"},
};

const struct pair *find_pair(const char *from, const char *to) {
    int i;
    for (i = 0; i < PAIR_COUNT; ++i) {
        if (strcmp(pairs[i].from, from) == 0 && strcmp(pairs[i].to, to) == 0) return &pairs[i];
    }
    /* "-ibm" to "-jis", for example, has no row and ends here. */
    return NULL;
}

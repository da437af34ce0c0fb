/*
 * Hands every caller the same script, built on the first call.
 */
#include "FakeScript.h"

FakeScript &fakeScript()
{
    static FakeScript script;
    return script;
}

// The view-model base: the active flag and its signals.

#include "Recorder.h"
#include "signals/ViewModel.h"

#include <gtest/gtest.h>

using namespace zt;
using zt::test::Recorder;

TEST(ViewModel, SendsOnEveryBecomingActiveAndInactive) {
    auto model = std::make_unique<ViewModel>();
    Recorder<Unit> activations, deactivations;
    activations.subscribe(model->didBecomeActiveSignal());
    deactivations.subscribe(model->didBecomeInactiveSignal());
    EXPECT_FALSE(model->active());
    EXPECT_EQ(activations.values().size(), 0u);
    EXPECT_EQ(deactivations.values().size(), 1u);  // still inactive at subscription

    model->setActive(true);
    model->setActive(true);  // no change: nothing sent
    model->setActive(false);
    model->setActive(true);
    EXPECT_TRUE(model->active());
    EXPECT_EQ(activations.values().size(), 2u);
    EXPECT_EQ(deactivations.values().size(), 2u);

    // Subscribing while active: the active signal sends at once, the inactive one waits.
    Recorder<Unit> lateActive, lateInactive;
    lateActive.subscribe(model->didBecomeActiveSignal());
    lateInactive.subscribe(model->didBecomeInactiveSignal());
    EXPECT_EQ(lateActive.values().size(), 1u);
    EXPECT_EQ(lateInactive.values().size(), 0u);

    model.reset();
    EXPECT_TRUE(activations.completed());
    EXPECT_TRUE(deactivations.completed());
}

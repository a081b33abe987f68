// A shown player window whose mixer plays offline, so a test moves the song's time itself, with
// the window's test access; the window quits after the test.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/TunewellWindow.h"
#include "support/TunewellWindowTestAccess.h"

class OfflineWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new TunewellWindow();
		fWindow->Mixer()->SetOfflineMode(true);
		fAccess = std::make_unique<TunewellWindowTestAccess>(fWindow);
		fWindow->Show();
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			fWindow->Quit();
	}

	TunewellWindow* fWindow { nullptr };
	std::unique_ptr<TunewellWindowTestAccess> fAccess;
};

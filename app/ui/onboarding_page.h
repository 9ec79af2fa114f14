#pragma once

// The first-run page: home while no provider is configured.

#include <QWidget>

class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPage(QWidget* pai = nullptr);
};

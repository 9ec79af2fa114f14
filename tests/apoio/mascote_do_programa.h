#pragma once

// The desktop mascot's controller a test program works with: one for the whole program, as
// the process has, never destroyed (a child a case started is stopped by its reset, not by
// static destruction), on a host each case fills in. Each case starts over with
// `reiniciarMascoteDoPrograma`.

#include "sinapses/mascote_desktop.h"

#include <QCoreApplication>
#include <functional>

namespace apoio {

// Answers what a case set; the child is this test program until a case names another.
class AnfitriaoDoMascoteDeTeste final : public AnfitriaoDoMascote {
public:
    std::function<QString()> programa;
    std::function<QString()> pasta;
    std::function<void()> mostrarJanela;
    std::function<void(QString sinapseId)> aoAbrir;
    std::function<void(QString sinapseId, QString alertaId)> aoAbrirAlerta;
    std::function<void(std::optional<QString> sinapseId)> voltarParaConversa;

    QString programaDoMascote() override {
        return programa ? programa() : QCoreApplication::applicationFilePath();
    }
    QString pastaDoMascote() override { return pasta ? pasta() : QString(); }
    void mostrarJanelaPrincipal() override {
        if (mostrarJanela) mostrarJanela();
    }
    void abrirSinapseDoMascote(QString sinapseId) override {
        if (aoAbrir) aoAbrir(std::move(sinapseId));
    }
    void abrirAlertaDoMascote(QString sinapseId, QString alertaId) override {
        if (aoAbrirAlerta) aoAbrirAlerta(std::move(sinapseId), std::move(alertaId));
    }
    void voltarParaConversaDoMascote(std::optional<QString> sinapseId) override {
        if (voltarParaConversa) voltarParaConversa(std::move(sinapseId));
    }
};

inline AnfitriaoDoMascoteDeTeste& anfitriaoDoMascote() {
    static AnfitriaoDoMascoteDeTeste* const a = new AnfitriaoDoMascoteDeTeste;
    return *a;
}

inline MascoteDesktop& mascoteDoPrograma() {
    static MascoteDesktop* const m = new MascoteDesktop(anfitriaoDoMascote());
    return *m;
}

// The controller back to no child and no state, and its host to answering nothing.
inline void reiniciarMascoteDoPrograma() {
    mascoteDoPrograma().reiniciarParaTeste();
    anfitriaoDoMascote() = AnfitriaoDoMascoteDeTeste();
}

} // namespace apoio

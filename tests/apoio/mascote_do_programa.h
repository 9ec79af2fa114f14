#pragma once

// The desktop mascot's controller a test program works with, on a host each case fills in.
// Each case starts over with `reiniciarMascoteDoPrograma`, which makes a new controller on a
// new host: the one let go first ends its child and its timers, and is kept with its host
// (emptied, so it reaches nothing of a case that ended) to the end of the program, as a step
// a case left on its way (a stop waiting for the child) may still resume on it.

#include "core/app_state/raiz/partes_da_raiz.h"
#include "sinapses/mascote_desktop.h"

#include <QCoreApplication>
#include <functional>
#include <memory>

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

// A controller and the host it answers to, made together and let go together.
struct MascoteDeTeste {
    AnfitriaoDoMascoteDeTeste anfitriao;
    MascoteDesktop mascote{anfitriao};
};

inline ParteFeitaNoUso<MascoteDeTeste>& mascoteFeitoNoUso() {
    static auto* const m = new ParteFeitaNoUso<MascoteDeTeste>(
        [] { return std::make_unique<MascoteDeTeste>(); },
        [](MascoteDeTeste& solto) {
            solto.mascote.pararJa();
            solto.anfitriao = AnfitriaoDoMascoteDeTeste();
        },
        RefeitaPor::soPorTeste);
    return *m;
}

inline AnfitriaoDoMascoteDeTeste& anfitriaoDoMascote() {
    return (*mascoteFeitoNoUso()).anfitriao;
}

inline MascoteDesktop& mascoteDoPrograma() {
    return (*mascoteFeitoNoUso()).mascote;
}

// A new controller with no child and no state, on a new host answering nothing.
inline void reiniciarMascoteDoPrograma() {
    mascoteFeitoNoUso().refazer();
}

} // namespace apoio

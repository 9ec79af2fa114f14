#pragma once

// What the desktop mascot's controller asks of the rest of the program: where its child and
// its state file are, and what the child's requests open in the app. Asked at each use.

#include <QString>
#include <optional>

class AnfitriaoDoMascote {
public:
    virtual ~AnfitriaoDoMascote() = default;

    // The executable the child runs.
    virtual QString programaDoMascote() = 0;
    // The state file's folder.
    virtual QString pastaDoMascote() = 0;
    // Shows and focuses the main window (the "abrir" and alert requests).
    virtual void mostrarJanelaPrincipal() = 0;
    // The companion's conversation, and one of its alerts, opened in the app.
    virtual void abrirSinapseDoMascote(QString sinapseId) = 0;
    virtual void abrirAlertaDoMascote(QString sinapseId, QString alertaId) = 0;
    // "esconder": the companion goes back into its conversation (none: the chosen one).
    virtual void voltarParaConversaDoMascote(std::optional<QString> sinapseId) = 0;
};

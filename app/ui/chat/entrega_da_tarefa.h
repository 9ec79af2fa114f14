#pragma once

// What an answer offers once its task really finished in a project: the project's files,
// its folder, and the page the task built. Which page to preview is decided from the
// files the turn touched, looking at the disk, so the answers are kept for 30 seconds
// (at most 64 of them, shared by every chat screen).

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class EntregaDaTarefa {
public:
    Projeto projeto;
    std::optional<QString> previa; // the page file to preview
    bool pastaLocal = false;       // the project folder exists on this computer

    // A delivery when the run finished with a valid proof in a project; for a project that
    // does not live on this computer (as `projetos` tells), one without preview and folder.
    static std::optional<EntregaDaTarefa> resolver(const QList<AcaoDaIa>& acoes,
                                                   const std::optional<ExecucaoDaTarefa>& execucao,
                                                   const std::optional<Projeto>& projeto,
                                                   const Projetos& projetos = servicos::projetos());
    // Serves the preview file from the project folder through `servidor` and opens it in the
    // application's own preview (`noLumora`) or offers where to open it outside; failures
    // become notices.
    static QCoro::Task<> abrirPrevia(EntregaDaTarefa entrega, QWidget* contexto, bool noLumora,
                                     ServidorPrevia& servidor = servicos::servidorPrevia());
    // Opens the project folder with the desktop; failures become notices.
    static void abrirPasta(const EntregaDaTarefa& entrega, QWidget* contexto);

    // How many answers are kept, and forgetting them (tests).
    static int conferidas();
    static void reiniciarParaTeste();
};

// The row of buttons under a finished task, identified "acoes-pos-conclusao".
class AcoesDaEntrega : public QWidget {
    Q_OBJECT
public:
    // `abrirProjeto` is absent when the conversation has no project. The preview is served by
    // `servidor`.
    AcoesDaEntrega(EntregaDaTarefa entrega, std::function<void()> abrirProjeto, QWidget* pai = nullptr,
                   ServidorPrevia& servidor = servicos::servidorPrevia());
    // The buttons shown, in order (their identifiers).
    QStringList botoes() const;

private:
    EntregaDaTarefa _entrega;
    ServidorPrevia& _servidor;
};

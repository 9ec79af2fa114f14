#pragma once

// What an answer offers once its task really finished in a project: the project's files,
// its folder, and the page the task built. Which page to preview is decided from the
// files the turn touched, looking at the disk, so the answers are kept for 30 seconds
// (at most 64 of them, shared by every chat screen).

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// The answers a delivery's look at the disk gave, each kept for 30 seconds, at most 64 of
// them (the oldest goes first when the 65th comes); the window root keeps the one every chat
// screen shares.
class ConferidasDasEntregas {
public:
    int quantas() const { return int(_lista.size()); }

private:
    friend class EntregaDaTarefa;
    struct Conferida {
        qint64 em = 0;
        bool pastaLocal = false;
        std::optional<QString> previa;
    };
    // In insertion order, by the project's folder and the candidate files.
    QList<QPair<QString, Conferida>> _lista;
};

class EntregaDaTarefa {
public:
    Projeto projeto;
    std::optional<QString> previa; // the page file to preview
    bool pastaLocal = false;       // the project folder exists on this computer

    // A delivery when the run finished with a valid proof in a project; for a project that
    // does not live on this computer (as `projetos` tells), one without preview and folder.
    // The disk's answer is kept in `conferidas`.
    static std::optional<EntregaDaTarefa>
    resolver(const QList<AcaoDaIa>& acoes, const std::optional<ExecucaoDaTarefa>& execucao,
             const std::optional<Projeto>& projeto, const Projetos& projetos = servicos::projetos(),
             ConferidasDasEntregas& conferidas = servicos_ui::conferidasDasEntregas());
    // Serves the preview file from the project folder through `servidor` and opens it in the
    // application's own preview (`noLumora`) or offers where to open it outside; failures
    // become notices.
    static QCoro::Task<> abrirPrevia(EntregaDaTarefa entrega, QWidget* contexto, bool noLumora,
                                     ServidorPrevia& servidor = servicos::servidorPrevia());
    // Opens the project folder with the desktop; failures become notices.
    static void abrirPasta(const EntregaDaTarefa& entrega, QWidget* contexto);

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

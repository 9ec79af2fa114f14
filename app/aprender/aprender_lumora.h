#pragma once

// The learning guide: a few practical steps that teach a new person the chat (write a draft
// without sending it, open the model button, find the library, find the settings, prepare a
// clear request). Its progress is kept per local account in a JSON file of its own; a change
// is applied at once and saved in the background, and a failed save is told until a later
// one succeeds.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class PerfilAprender { iniciante, trabalho, programar, equipe };

namespace aprender {
// "iniciante", "trabalho", "programar", "equipe".
QString nomeDoPerfil(PerfilAprender perfil);
std::optional<PerfilAprender> perfilDeNome(const QString& nome);
} // namespace aprender

struct ProgressoAprender {
    int posicao = 0;
    std::optional<PerfilAprender> perfil;
    bool ativo = false;
    bool modoSimples = false;
    QSet<QString> feitos;
    QSet<QString> pulados;

    // "rascunho", "modelo", "biblioteca", "ajustes" and "perfil-" with the profile's name
    // ("iniciante" when none).
    QStringList passos() const;
    // The step at the position while the guide is active; none past the last one.
    std::optional<QString> passoAtual() const;
    // One step back, when there is one.
    void voltar();
    // The current step recorded as skipped (unless already done), then the next one.
    void pular();
    // The person did `passo`: when it is the current step it is done (no longer skipped) and
    // the guide moves on; true then, false (nothing changed) otherwise.
    bool observar(const QString& passo);

    Json paraJson() const;
    // Unknown or malformed fields keep their defaults.
    static ProgressoAprender deJson(const Json& dados);
    bool operator==(const ProgressoAprender&) const = default;
};

class AprenderLumora : public QObject {
    Q_OBJECT
public:
    // The program's is the root's (servicos::aprender()), handed to the chat screens; the
    // next case's fresh root makes a fresh one. A test about the guide alone makes its own.
    AprenderLumora() = default;

    const ProgressoAprender& progresso() const { return _progresso; }
    bool falhouAoSalvar() const { return _falhouAoSalvar; }
    // Changes when the guide moves to another account.
    int geracao() const { return _geracao; }
    const QString& conta() const { return _conta; }

    // Switches to the saved progress of `dono` ("convidado" when empty); nothing for the
    // same account.
    void usarConta(const QString& dono);
    // Applies `mudanca` to the progress at once, notifies, and saves it for the account.
    void mudar(const std::function<void(ProgressoAprender&)>& mudanca);
    // A screen tells that the person did `passo`; dropped when `daGeracao` (the generation the
    // screen read when it opened) is no longer the guide's, and when the step is not current.
    void observar(const QString& passo, std::optional<int> daGeracao = std::nullopt);
    // Saves asked for and not ended yet.
    int gravacoesPendentes() const { return _pedidas - _terminadas; }

    // The file of an account's progress.
    static QString arquivoDe(const QString& dono);

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<> _salvar(QString conta, Json dados, int ordem);

    ProgressoAprender _progresso;
    QString _conta;
    int _geracao = 0;
    bool _falhouAoSalvar = false;
    int _pedidas = 0;
    int _terminadas = 0;
};

// Watches the composer's draft for the guide: whether the composer holds a guide exercise,
// and which step a draft completes.
class RascunhoDoGuia {
public:
    // True while the composer holds a non-blank text written during a guide step.
    bool temRascunho() const { return _temRascunho; }
    // A blank text clears the flag; with a current step a non-blank text sets it. Answers the
    // current step when the text completes it: "rascunho" from 12 code points (trimmed), a
    // profile step from three non-blank lines.
    std::optional<QString> editar(const QString& texto, const ProgressoAprender& progresso);

private:
    bool _temRascunho = false;
};

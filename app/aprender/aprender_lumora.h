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

    Json paraJson() const;
    // Unknown or malformed fields keep their defaults.
    static ProgressoAprender deJson(const Json& dados);
    bool operator==(const ProgressoAprender&) const = default;
};

class AprenderLumora : public QObject {
    Q_OBJECT
public:
    static AprenderLumora& instance();
    void reiniciarParaTeste();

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
    // Saves asked for and not ended yet.
    int gravacoesPendentes() const { return _pedidas - _terminadas; }

    // The file of an account's progress.
    static QString arquivoDe(const QString& dono);

Q_SIGNALS:
    void mudou();

private:
    AprenderLumora() = default;
    QCoro::Task<> _salvar(QString conta, Json dados, int ordem);

    ProgressoAprender _progresso;
    QString _conta;
    int _geracao = 0;
    bool _falhouAoSalvar = false;
    int _pedidas = 0;
    int _terminadas = 0;
};

#pragma once

// A guard around a terminal session that belongs to the signed-in account: while the
// account (the signed-in account's id and the preference "conta_local") is the one taken
// when the session opened, it shows the session unchanged; at the first difference it drops
// the session (which ends it) and shows "Conexões" with "A conta mudou durante a conexão.
// Conecte novamente." and "Voltar", for good.

#include "core/app_state/servicos.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class SessaoDaConta;

namespace terminal_view {

struct ParDaConta {
    std::optional<QString> conta;
    QString contaLocal;
    bool operator==(const ParDaConta&) const = default;
};

// The account pair as it is now: the signed-in account's id (none when signed out) and
// the preference "conta_local" of `loja` (empty before the preferences are loaded).
ParDaConta parDaConta(const SessaoDaConta& sessao, const Store& loja = servicos::store());

class SessaoSshDaConta : public QWidget {
    Q_OBJECT
public:
    // `notificador` tells of account changes; `fonte` answers the pair now; `sessao` is
    // owned from here on.
    SessaoSshDaConta(SessaoDaConta& notificador, std::function<ParDaConta()> fonte, ParDaConta capturada,
                     QWidget* sessao, QWidget* pai = nullptr);

    bool ativa() const { return _ativa; }
    // The session shown; none once the account changed.
    QWidget* sessao() const { return _sessao; }
    QPushButton* botaoVoltar() const { return _voltar; }
    // Compares the account with the captured one (also run on every notification).
    void verConta();

Q_SIGNALS:
    // "Voltar" on the notice: the opener closes the page.
    void voltar();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _mostrarAviso();

    std::function<ParDaConta()> _fonte;
    ParDaConta _capturada;
    QPointer<QWidget> _sessao;
    QPushButton* _voltar = nullptr;
    bool _ativa = true;
};

} // namespace terminal_view

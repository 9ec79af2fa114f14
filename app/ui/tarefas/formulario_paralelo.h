#pragma once

// The compact pop-up form of the parallel git screens: a button that opens a few text fields
// and hands their trimmed values to an asynchronous action once every one is filled (and, when
// the caller gives a check, once the check finds nothing in the way: otherwise the pop-up stays
// open with the reason and what was typed). The
// account is taken at the first submission: a later submission after a switch runs nothing
// and says so. A failure of the action is shown as a notice at the top of the window, through
// `mensagemGitParalelo`.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QFrame;
class QToolButton;

// The sentence shown for a failure of a parallel git operation: a known code's sentence, "Git: "
// and git's own error output for any other, or the failure's own text when it is not a parallel
// git failure; secrets (a token inside an origin URL) are redacted from any of them.
QString mensagemGitParalelo(const std::exception_ptr& falha);

class FormularioParalelo : public QWidget {
    Q_OBJECT
public:
    using Acao = std::function<QCoro::Task<>(QStringList)>;
    // Why the values cannot be submitted yet, told inside the pop-up (which stays open with what
    // was typed), and optionally a way to mend it: a button that keeps the values for the next
    // opening and runs `agir`.
    struct Impedimento {
        QString mensagem;
        QString rotuloDaAcao;
        std::function<void()> agir;
    };
    // Run on "Continuar" before the action, while the pop-up stays open; none lets the action run.
    using Conferencia = std::function<QCoro::Task<std::optional<Impedimento>>(QStringList)>;

    // `campos`: the fields' labels, in order; `valores`: prefilled values by position (missing
    // ones are empty); `oculto`: the fields take a secret; `loja` holds the account whose tasks
    // these are, which must not change between the opening and the sending.
    FormularioParalelo(QString titulo, QStringList campos, QStringList valores, bool oculto, Acao aoEnviar,
                       QWidget* pai = nullptr, const Store& loja = servicos::store());
    ~FormularioParalelo() override;

    // The check run before the action (none by default).
    void definirConferencia(Conferencia conferencia) { _conferencia = std::move(conferencia); }
    QToolButton* botao() const { return _botao; }
    // The open pop-up; none while closed.
    QFrame* janela() const { return _janela; }
    bool enviando() const { return _enviando; }
    // Opens the pop-up under the button with the prefilled values, or closes it.
    void alternar();
    // "Continuar": runs the action when every trimmed value is filled.
    void continuar();

private:
    QCoro::Task<> _conferirEEnviar(QStringList valores);
    QCoro::Task<> _enviar(QStringList valores);
    void _fechar();
    void _mostrarImpedimento(const Impedimento& impedimento, const QStringList& valores);

    QString _titulo;
    QStringList _campos;
    QStringList _valores;
    bool _oculto;
    Acao _aoEnviar;
    Conferencia _conferencia;
    // What was typed when the person left to mend an impediment: the next opening starts there.
    QStringList _rascunho;
    bool _conferindo = false;
    QToolButton* _botao = nullptr;
    QPointer<QFrame> _janela;
    std::optional<QString> _dono;
    const Store& _loja;
    bool _enviando = false;
};

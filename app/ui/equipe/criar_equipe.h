#pragma once

// The team creation wizard: the name and a description, the logo and colour, then the people
// invited by e-mail and an optional invitation link. One press creates the team, sends the
// invitations one by one (a refused address does not stop the rest), makes the link (shown,
// and copied only on the person's click), reloads the team list and selects the new team.
// Moving between steps cross-fades the old step into the new one; a theme change while the
// wizard is open draws it again in the new colours.

#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class AnimacaoNoRelogio;
class QLabel;
class QLineEdit;
class QScrollArea;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace criar_equipe {

// The pattern an invited address must match once trimmed and lower-cased.
bool emailValido(const QString& texto);
// The closing notice: "Equipe criada." with the invitations sent, the addresses that failed
// and whether a link was made.
QString avisoFinal(int enviados, const QStringList& falhas, bool link);

// Shows the wizard over `contexto`'s window; the new team's id, or none when it was closed.
QCoro::Task<std::optional<QString>> abrirCriarEquipe(QWidget* contexto, EquipeEstado& estado);

} // namespace criar_equipe

class CriarEquipeAssistente : public QWidget {
    Q_OBJECT
public:
    // `aoTerminar` gets the new team's id (none: closed) and the invitation link made ("").
    CriarEquipeAssistente(EquipeEstado& estado,
                          std::function<void(std::optional<QString>, QString)> aoTerminar,
                          QWidget* pai = nullptr);

    int passo() const { return _passo; }
    const QStringList& convidados() const { return _convidados; }
    const QString& cor() const { return _cor; }
    const std::optional<QByteArray>& logo() const { return _logo; }
    const QString& erro() const { return _erro; }
    bool criando() const { return _criando; }
    // The cross-fade between two steps.
    static constexpr qint64 kTrocaMs = 180;
    // A station's change of colour.
    static constexpr qint64 kCorDaEstacaoMs = 200;
    // The old step's picture fading out over the new one, while it does.
    QWidget* passoSaindo() const { return _saindo; }

    bool _nomeOk() const;
    QString _semente() const;
    void _adicionarEmail();
    QCoro::Task<> _escolherLogo();
    QCoro::Task<> _criar();
    void irPara(int passo);

private:
    void _redesenhar();
    // The stations; a station whose colour changes since `passoAnterior` animates to it.
    QWidget* _indicador(int passoAnterior);
    QWidget* _passoNome();
    QWidget* _passoLogo();
    QWidget* _passoConvidar();

    EquipeEstado& _estado;
    std::function<void(std::optional<QString>, QString)> _aoTerminar;
    int _passo = 0;
    QLineEdit* _nome;
    QPlainTextEdit* _descricao;
    QLineEdit* _email;
    QStringList _convidados;
    QString _cor;
    std::optional<QByteArray> _logo;
    bool _comLink = false;
    bool _criando = false;
    QString _erro;
    QVBoxLayout* _raiz;
    QWidget* _conteudo = nullptr;
    QPointer<QScrollArea> _rolagem;
    // The step the content was last drawn for.
    int _passoDesenhado = -1;
    QPointer<QWidget> _saindo;
    AnimacaoNoRelogio* _troca = nullptr;
};

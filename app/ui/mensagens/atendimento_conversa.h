#pragma once

// The customer-service side of one open conversation: two header buttons (resolve or reopen,
// and the panel) and the panel itself, a dropdown with the record's summary and menus for
// canned replies, macros, campaign consent, priority, team, labels, snooze, resolve, reopen,
// reactivate and the satisfaction survey (in note mode only a menu to mention a person).
// Everything goes through the conversation's customer-service port, local or remote alike;
// nothing reaches the customer except by the person's own choice confirmed in a dialog.
// Every step after a wait checks that the port is still the panel's and still current.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;

// The composer's text as the panel reads and writes it. The composer binds its editor to it:
// it calls definirDoEditor on each edit and follows `mudou` for changes made here.
class TextoDoCompositor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QString& texto() const { return _texto; }
    // A change made by the panel (the cursor goes to the end).
    void definir(const QString& texto);
    // A change the person typed.
    void definirDoEditor(const QString& texto);

Q_SIGNALS:
    void mudou();

private:
    QString _texto;
};

class AtendimentoDaConversa : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRecargaMs = 60'000;

    struct Parametros {
        QString conta;
        QString contato;
        QPointer<PortaAtendimentoConversa> porta;
        QPointer<TextoDoCompositor> campo;
        bool nota = false;
        bool podeResponder = false;
        std::function<void(QString pessoaId, QString mencao)> aoMencionar;
        std::function<void()> aoLimparMencoes;
    };

    // A port of another account or contact fails with ErroDeArgumento "porta_de_outra_conversa".
    explicit AtendimentoDaConversa(Parametros parametros, QWidget* pai = nullptr);
    ~AtendimentoDaConversa() override;

    // New values from the host: a new port (or account, or contact) starts over; else the
    // timer and the pending sends stay and only the revision moves (after the frame).
    void atualizar(Parametros parametros);

    // The port is current and offers at least one canned reply or macro.
    bool temAtalhos() const;
    // Opens the panel as a dropdown at `ancora` (360 wide, at most 480 high).
    QCoro::Task<> abrirPainel(QWidget* ancora);
    // The shortcut list for the composer's "/" text, or none.
    QWidget* atalhosDoCampo(QWidget* pai = nullptr);
    // The panel's content as it stands (empty unless it may be shown).
    QWidget* construirPainel(QWidget* pai = nullptr);

    bool ocupado() const { return _ocupado; }
    qint64 revisao() const { return _revisao; }
    bool atual() const;
    PortaAtendimentoConversa* porta() const { return _porta; }
    const QList<PessoaAtendimentoConversa>& pessoas() const { return _pessoas; }
    // The attempt key waiting for "resposta:<id>" or "macro:<id>", or none.
    std::optional<QString> chavePendente(const QString& chave) const;
    const relogio::Temporizador& recarga() const { return _recarga; }

    // One line of a macro action: its word, and " · " and the referenced item's name.
    QString descricaoDaAcao(const Json& acao) const;
    // Sends a canned reply or applies a macro (the map of the snapshot) after the dialog.
    QCoro::Task<> enviarRecurso(Json item, bool macro);
    // A snooze choice: "mensagem", "hora", "amanha" or "data".
    QCoro::Task<> adiar(QString valor);

Q_SIGNALS:
    void revisaoMudou();

private:
    void _iniciar();
    void _ligarCampo();
    void _soltarPorta();
    void _reconstruir();
    void _subirRevisaoDepois();
    // The first run opens the conversation on the server; the periodic ones only read.
    QCoro::Task<> _recarregar(bool primeira = false);
    using Operacao = std::function<QCoro::Task<>(PortaAtendimentoConversa*)>;
    QCoro::Task<> _agir(Operacao operacao, std::function<void()> depois = {});
    void _agirSoltando(Operacao operacao, std::function<void()> depois = {});
    QCoro::Task<> _consentimento();
    std::optional<Json> _registro() const;
    // A choice from a menu built with the port `daVez` is carried out only while it holds.
    bool _escolhaValida(const QPointer<PortaAtendimentoConversa>& daVez) const;
    QWidget* _menu(const QString& chave, const QString& titulo, const QString& icone,
                   const QList<std::pair<QString, QString>>& entradas, std::function<void(QString)> escolher);
    void _avisar(const QString& texto);

    Parametros _p;
    QPointer<PortaAtendimentoConversa> _porta;
    bool _ocupado = false;
    qint64 _revisao = 0;
    bool _descartado = false;
    struct Pendente {
        QPointer<TextoDoCompositor> campo;
        QString chave;
        QString texto;
    };
    QHash<QString, Pendente> _pendentes;
    QList<PessoaAtendimentoConversa> _pessoas;
    relogio::Temporizador _recarga;
    QMetaObject::Connection _ouvintePorta;
    QMetaObject::Connection _ouvinteCampo;
    QHBoxLayout* _linha = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

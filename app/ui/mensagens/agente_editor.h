#pragma once

// The page on which the owner of the inboxes creates or edits one attendant agent: its
// identity, what it knows of the business (six fields, frequent questions, files' texts), its
// rules, when it hands a conversation to a person, and the tools it may use (the account's
// connectors, chosen tool by tool, and MCP servers of the owner's business, whose write tools
// are released one by one). The agent's fields reach the server only through "Salvar", a test
// run or the first connection of a server; connecting, releasing and removing a server act on
// the server at once. Ids go into paths as one encoded segment each.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class AtendenteEstado;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

struct ServicosDoAgente {
    AtendenteEstado* estado = nullptr;
    std::function<SessaoDeMensagens()> sessao;
    // The system's picker for one file of any type (none when dismissed); tests put their own.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> escolherArquivo;
};

class AgenteEditorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPrazoDoTesteMs = 150'000;
    static constexpr qint64 kPrazoDasFerramentasMs = 60'000;

    AgenteEditorPage(ServicosDoAgente servicos, std::optional<Json> agente, QWidget* pai = nullptr);

    // The body of a save, from the form as it stands.
    Json corpo() const;
    // The agent has something to answer from: a business field, an FAQ answer, a file, a
    // chosen connector or a connected server.
    bool temInformacao() const;
    const std::optional<QString>& id() const { return _id; }
    const QList<Json>& arquivos() const { return _arquivos; }
    const QList<Json>& mcps() const { return _mcps; }
    const std::optional<Json>& catalogo() const { return _catalogo; }

    // Saves the agent; `fechar` closes the page with true after a success, else it shows
    // "Agente salvo.".
    QCoro::Task<> salvar(bool fechar = true);
    // Saves without closing, then opens the test dialog (nothing when the agent still has no id).
    QCoro::Task<> testar();
    QCoro::Task<> adicionarArquivo();
    QCoro::Task<> apagar();
    // The tools section's operations.
    QCoro::Task<> carregarFerramentas();
    QCoro::Task<> adicionarMcp();
    QCoro::Task<> liberarEscritaMcp(QString mcp, QString ferramenta, bool liberar);
    QCoro::Task<> removerMcp(QString mcp);

    // A test answer as the dialog shows it: "responder" gives `resposta`, anything else
    // "Passaria para uma pessoa: " and the reason's label.
    static QString textoDoTeste(const Json& resposta);
    // A tool's name on its row: what follows the last "__", else the whole name.
    static QString nomeCurto(const QString& ferramenta);

    // The page in a panel over `contexto`: true after a closing save or a deletion.
    static QCoro::Task<bool> abrir(QWidget* contexto, ServicosDoAgente servicos, std::optional<Json> agente);

Q_SIGNALS:
    // The page asks to close, with true after a closing save or a deletion.
    void fechou(bool salvo);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Campo {
        QString chave;
        QPlainTextEdit* caixa = nullptr;
    };
    struct Pergunta {
        QString p;
        QString r;
    };

    QWidget* _texto(const QString& chave, const QString& rotulo, const QString& ajuda, int linhas,
                    const QString& valor, QList<Campo>& destino);
    QWidget* _secao(const QString& titulo, const QString& ajuda, QList<QWidget*> controles);
    void _atualizar();
    void _refazerPerguntas();
    void _refazerArquivos();
    void _refazerPalavras();
    void _refazerFerramentas();
    void _adicionarPalavra();
    void _definirSalvando(bool sim);
    void _avisar(const QString& texto);
    SessaoDeMensagens _sessao() const;

    ServicosDoAgente _s;
    std::optional<QString> _id;
    QString _idioma = QStringLiteral("auto");
    QList<Campo> _negocio;
    QList<Campo> _regras;
    QList<Pergunta> _faq;
    QList<Json> _arquivos;
    QStringList _palavras;
    QStringList _conectores;
    QStringList _escrita;
    QStringList _leitura;
    QList<Json> _mcps;
    std::optional<Json> _catalogo;
    bool _salvando = false;

    QLabel* _titulo = nullptr;
    QPushButton* _testar = nullptr;
    QToolButton* _testarIcone = nullptr;
    QPushButton* _salvar = nullptr;
    QWidget* _semInformacao = nullptr;
    QLineEdit* _nome = nullptr;
    QLineEdit* _tom = nullptr;
    QComboBox* _escolhaDoIdioma = nullptr;
    QPlainTextEdit* _quando = nullptr;
    QLineEdit* _palavra = nullptr;
    QPlainTextEdit* _mensagem = nullptr;
    QVBoxLayout* _perguntas = nullptr;
    QVBoxLayout* _listaDeArquivos = nullptr;
    QWidget* _fichas = nullptr;
    QVBoxLayout* _ferramentas = nullptr;
    QPushButton* _apagar = nullptr;
};

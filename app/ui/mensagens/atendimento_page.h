#pragma once

// The settings page of one inbox's customer-service layer: its canned replies, macros, labels,
// distribution and service levels (the linked company, the attachments catalogue, the time zone
// and the teams), the service report, the help centre and, for a WhatsApp inbox the person
// administers, template campaigns. Administrators change records through the item editor,
// link a company, keep the catalogue and send campaigns; everybody else reads. The page owns
// one customer-service client for the account and drops it when it closes; after an account
// switch it sends nothing more and says so.

#include "core/base/json.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class AtendimentoCliente;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// What the page asks of its surroundings (tests answer both).
struct ServicosDoAtendimento {
    // The system's picker for one file of any type (none when dismissed).
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> escolherArquivo;
    // The campaign's confirmation (title, text): true for "Criar campanha". Empty: the page's
    // own dialog, which follows the client.
    std::function<QCoro::Task<bool>(QWidget*, QString, QString)> confirmar;
};

class AtendimentoPage : public QWidget {
    Q_OBJECT
public:
    // The largest file the attachments catalogue takes.
    static constexpr qint64 kMaiorAnexo = 5'242'880;
    static constexpr int kMaisDestinatarios = 100;

    explicit AtendimentoPage(ContaMensageiro conta, ServicosDoAtendimento servicos = {},
                             QWidget* pai = nullptr);
    ~AtendimentoPage() override;

    // The sentence of a failed snapshot load in the language given.
    static QString textoDaCargaDoAtendimento(std::exception_ptr erro, const QString& idioma);

    QCoro::Task<> carregar();
    // The item editor for a new record of the kind (none) or an existing one; what it hands
    // back is saved.
    QCoro::Task<> editar(QString tipo, std::optional<Json> registro);
    QCoro::Task<> vincularEmpresa(QString equipe);
    QCoro::Task<> retirarAnexo(QString id);
    QCoro::Task<> cadastrarAnexo();
    QCoro::Task<> criarCampanha();
    void escolherModelo(int indice);
    void marcarDestinatario(const QString& id, bool marcado);

    const ContaMensageiro& conta() const { return _conta; }
    AtendimentoCliente* cliente();
    bool administrador() const { return _conta.possoAdministrar(); }
    bool ocupada() const { return _ocupada; }
    const std::optional<QString>& erroDaCarga() const { return _erroDaCarga; }
    const QStringList& partesQueFalharam() const { return _faltaram; }
    const QList<Json>& pessoas() const { return _pessoas; }
    const std::optional<Json>& relatorio() const { return _relatorio; }
    const QList<Json>& destinatarios() const { return _destinatarios; }
    const std::vector<ModeloDeMensagem>& modelosElegiveis() const { return _modelos; }
    const std::optional<ModeloDeMensagem>& modeloEscolhido() const { return _modelo; }
    const QSet<QString>& selecionados() const { return _selecionados; }
    const std::optional<QString>& chaveDaCampanha() const { return _chave; }
    QString titulo() const;
    QStringList abas() const;

Q_SIGNALS:
    void fechar();

private:
    QString _t(const QString& portugues) const;
    bool _atual() const;
    void _redesenhar();
    void _definirOcupada(bool sim);
    void _avisar(const QString& texto);
    QCoro::Task<> _configurar(std::function<QCoro::Task<>()> acao);
    QWidget* _corpo();
    QWidget* _lista(const QString& tipo, const QString& rotuloDoNovo, const QList<Json>& registros);
    QWidget* _distribuicao();
    void _empresa(QVBoxLayout* coluna);
    void _catalogoAnexos(QVBoxLayout* coluna);
    QWidget* _ajuda();
    QWidget* _campanhas();
    QCoro::Task<bool> _confirmarCampanha(QString titulo, QString texto);

    ContaMensageiro _conta;
    ServicosDoAtendimento _s;
    QString _idioma;
    AtendimentoCliente* _cliente = nullptr;
    bool _ocupada = false;
    std::optional<QString> _erroDaCarga;
    QStringList _faltaram;
    QList<Json> _pessoas;
    std::optional<Json> _relatorio;
    QList<Json> _destinatarios;
    std::vector<ModeloDeMensagem> _modelos;
    std::optional<ModeloDeMensagem> _modelo;
    QSet<QString> _selecionados;
    std::optional<QString> _chave;
    QString _assinatura;
    QString _busca;
    int _abaAtual = 0;
    QLabel* _rotuloDoTitulo = nullptr;
    QToolButton* _atualizar = nullptr;
    QVBoxLayout* _lugar = nullptr;
    QPointer<QWidget> _corpoAtual;
    QPointer<QVBoxLayout> _listaDeArtigos;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

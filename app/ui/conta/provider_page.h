#pragma once

// The provider editor: creates or edits one provider profile. A profile reached with a
// key gets the form (identity, behaviour, advanced, test and save); a profile that runs
// through a vendor's own client gets the official-account layout (client state,
// install, sign-in watch, sign-out, code test). The key never enters the profile: it
// goes to the vault under "apikey_" + id when the profile is saved.

#include "core/app_state/servicos.h"
#include "core/provedores/certificacao_modelo.h"
#include "core/registros/models_provedor.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/conta/servicos_do_provedor_na_tela.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
struct Preset;

namespace largura {
class Painel;
}
namespace relogio {
class Temporizador;
}

// ---- The two pickers the form opens

// Which models appear in the chat's model selector. Closes its panel with the chosen
// list (empty: no filter) or with nothing when cancelled.
class VisiveisSheet : public QWidget {
    Q_OBJECT
public:
    // The rows read the models' names for people from `provedores`.
    VisiveisSheet(QStringList modelos, std::optional<QStringList> atuais, QString presetId,
                  const Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr);

    // The selection it opens with: the still-offered models of a non-empty current list,
    // else every model.
    static QSet<QString> selecaoInicial(const QStringList& modelos, const std::optional<QStringList>& atuais);
    // What "Aplicar" returns: empty when every model is selected, else the selected ones
    // in the provider's order.
    static QStringList resultado(const QStringList& modelos, const QSet<QString>& selecionados);

    const QSet<QString>& selecionados() const { return _sel; }
    void definirFiltro(const QString& filtro);
    void marcarTodos();
    void desmarcarTodos();
    void alternar(const QString& modelo, bool marcado);
    // The models listed under the current filter.
    QStringList listados() const;
    QString contagem() const;
    bool podeAplicar() const { return !_sel.isEmpty(); }

Q_SIGNALS:
    void aplicou(QStringList resultado);
    void cancelou();

private:
    void _redesenhar();

    const Provedores& _provedores;
    QStringList _modelos;
    QString _presetId;
    QSet<QString> _sel;
    QString _filtro;
    QLineEdit* _campoFiltro = nullptr;
    QListWidget* _lista = nullptr;
    QLabel* _contagem = nullptr;
    QLabel* _aviso = nullptr;
    QPushButton* _aplicar = nullptr;
    bool _preenchendo = false;
};

// The default model: a filter over the models and one row per match; choosing a row
// closes its panel with that id. On a narrow screen it opens as a sheet that can be
// pulled up.
class ModelSheet : public QWidget {
    Q_OBJECT
public:
    // A sheet's height as a share of its window's: it opens at `kAberta`, its handle (or
    // the list, scrolled) pulls it up to `kMaxima` and down to `kMinima`.
    static constexpr double kAberta = 0.7;
    static constexpr double kMaxima = 0.92;
    static constexpr double kMinima = 0.25;

    ModelSheet(QStringList modelos, QString atual, bool largo, QWidget* pai = nullptr);

    void definirFiltro(const QString& filtro);
    QStringList listados() const;
    // The listed row that is the current model, or none.
    std::optional<QString> selecionado() const;
    void escolher(const QString& modelo);
    // The sheet's share of its window's height (a panel's body: 0).
    double fracao() const { return _largo ? 0.0 : _fracao; }
    // Moves a sheet's top edge by `dy` points (negative: up) within its shares; answers the
    // points it moved.
    int puxar(int dy);

Q_SIGNALS:
    void escolheu(QString modelo);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _redesenhar();
    // A sheet placed in a window takes its share of that window's height.
    void _ajustarAltura();
    int _disponivel() const;

    QStringList _modelos;
    QString _atual;
    QString _filtro;
    bool _largo = true;
    double _fracao = kAberta;
    QWidget* _zonaDoPegador = nullptr;
    std::optional<int> _arrastoDesde; // the pointer's y where a drag of the handle went last
    QLineEdit* _campoFiltro = nullptr;
    QListWidget* _lista = nullptr;
};

// ---- The official client's install dialog

class DialogoInstalacaoOficial : public QWidget {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, on which the command's box takes its colours again.
    DialogoInstalacaoOficial(QString runtimeId, QString nome, QWidget* pai = nullptr,
                             tema::Avisos& avisos = servicos_ui::avisos());
    ~DialogoInstalacaoOficial() override;

    // Opens the dialog over the window of `contexto` (not dismissible by a click outside),
    // showing the exact command and where it installs; nothing runs until "Instalar". True
    // when the client ended installed.
    static QCoro::Task<bool> abrir(QWidget* contexto, QString runtimeId, QString nome);

    // One installation attempt ("Instalar", "Tentar novamente"), with the command shown.
    QCoro::Task<> instalarParaTeste();
    // The command shown, once read.
    const std::optional<ComandoDeInstalacao>& comando() const { return _comando; }
    // "mm:ss", minutes past 59 when needed.
    static QString tempo(qint64 ms);

    int etapa() const;
    qint64 decorridoMs() const;
    QString linhaDeTempo() const;
    QString linhaDePercentual() const;
    bool instalando() const { return _instalando; }
    const std::optional<ResultadoInstalacaoRuntime>& resultado() const { return _resultado; }
    const ProgressoInstalacaoRuntime& progresso() const { return _progresso; }

Q_SIGNALS:
    void terminou(bool instalado);

private:
    void _redesenhar();

    QString _runtimeId;
    QString _nome;
    ProgressoInstalacaoRuntime _progresso;
    std::optional<ResultadoInstalacaoRuntime> _resultado;
    bool _instalando = false;
    bool _fechado = false;
    qint64 _inicioMs = 0;
    qint64 _fimMs = 0;
    quint64 _tentativa = 0;
    std::unique_ptr<relogio::Temporizador> _relogio;
    QVariantAnimation* _animacao = nullptr;

    QLabel* _icone = nullptr;
    QWidget* _cerebroBuscandoNuvem = nullptr;
    QLabel* _percentual = nullptr;
    QLabel* _etapaRotulo = nullptr;
    QProgressBar* _barra = nullptr;
    QLabel* _tempoRotulo = nullptr;
    QLabel* _titulo = nullptr;
    QLabel* _detalhe = nullptr;
    QLabel* _nota = nullptr;
    QPushButton* _tentarDeNovo = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _continuar = nullptr;
    QPushButton* _instalar = nullptr;
    QLabel* _comandoRotulo = nullptr;
    QFrame* _caixaDoComando = nullptr;
    QLabel* _ondeRotulo = nullptr;
    QLabel* _avisoDoPacote = nullptr;
    std::optional<ComandoDeInstalacao> _comando;

    // Reads the command to show (the registry's newest version), then redraws.
    QCoro::Task<> _lerComando();
    // The command's box keeps every line of it at the dialog's width.
    void _ajustarComando();
    void resizeEvent(QResizeEvent* e) override;
    // Closes the dialog, cancelling a running installation first.
    void _fechar();
    double _progressoVisual() const;
};

// ---- The certification card

class CartaoDeHomologacao : public QFrame {
    Q_OBJECT
public:
    explicit CartaoDeHomologacao(const CertificacaoCode& veredicto, QWidget* pai = nullptr);

    // "n/m": the approved probes of the m that ran (probes that did not run are not counted).
    QString selo() const;
    // Whether the model chats and streams, told apart from the code matrix; empty when the
    // streaming probe did not run.
    QString linhaDoChat() const;
    bool seloVerde() const { return _veredicto.completa(); }
    // "Última verificação: dd/mm/yyyy · hh:mm" from the stored UTC time; empty without one.
    QString linhaDaVerificacao() const;
    static QString linhaDaVerificacao(const std::optional<QDateTime>& quando);
    // Columns of the probe tiles now: two from 500 px of inner width.
    int colunas() const { return _colunas; }
    // The card's width less its border and padding.
    int larguraInterna() const;
    static int colunasPara(int larguraInterna) { return larguraInterna >= 500 ? 2 : 1; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _arrumar();

    CertificacaoCode _veredicto;
    QList<QWidget*> _ladrilhos;
    QWidget* _grade = nullptr;
    int _colunas = 0;
};

// ---- The page

class ProviderPage : public QWidget {
    Q_OBJECT
public:
    // With a preset: a new profile from it; with a profile: that profile; with neither: a
    // new profile from the last built-in preset. The profiles, keys and model lists are those
    // of `provedores`.
    explicit ProviderPage(const Preset* preset = nullptr,
                          std::optional<ProviderProfile> perfil = std::nullopt,
                          Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr,
                          ServicosDoProvedorNaTela naTela = {});
    ~ProviderPage() override;

    // Pushes the page on the root navigator and completes when it closes: the saved
    // profile, or none (removed or left).
    static QCoro::Task<std::optional<ProviderProfile>> abrir(const Preset* preset,
                                                             std::optional<ProviderProfile> perfil,
                                                             Provedores& provedores = servicos::provedores());
    // How the page opens addresses in the browser; true when it opened (tests replace it).
    static std::function<bool(const QUrl&)>& abridorDeEnderecos();
    // How the page asks before a destructive action (tests replace it).
    using Confirmacao =
        std::function<QCoro::Task<bool>(QWidget* pagina, QString titulo, QString texto, QString confirmar)>;
    static Confirmacao& confirmacao();

    // ---- state
    ProviderProfile pParaTeste;
    bool ocupadoParaTeste = false;
    std::optional<QString> mensagemParaTeste;
    bool sucessoParaTeste = false;
    // the official client
    std::optional<EstadoRuntimeOficial> estadoContaParaTeste;
    std::unique_ptr<relogio::Temporizador> vigiaParaTeste;
    bool aguardandoLoginParaTeste = false;
    // The stored key has reached the key field (an edited profile's key is read at opening).
    bool chaveCarregadaParaTeste = false;
    // The vault could not be read at opening: the field is empty but the stored key is not.
    bool chaveIlegivelParaTeste = false;

    // ---- derived values
    bool ehOficial() const { return pParaTeste.usaContaOficial(); }
    bool casaEmbutida() const { return _casaEmbutida; }
    bool largo() const;
    // The text of the visible-models field.
    QString textoDosVisiveis() const;
    QString titulo() const;

    // ---- operations
    QCoro::Task<> conectarContaOficialParaTeste();
    // Reads of the client state started and in flight (one at a time).
    int leiturasDoEstado() const { return _leiturasIniciadas; }
    bool lendoEstado() const { return _lendoEstado; }

    // ---- widgets the tests drive
    QLineEdit* campoNome() const { return _nome; }
    QLineEdit* campoUrl() const { return _url; }
    QLineEdit* campoChave() const { return _campoChave; }
    QLineEdit* campoModelo() const { return _modelo; }
    QPlainTextEdit* campoSistema() const { return _sistema; }
    QLineEdit* campoVoltas() const { return _voltas; }
    QLineEdit* campoMinutos() const { return _minutos; }
    QPushButton* botao(const QString& nome) const;

Q_SIGNALS:
    // Once, when the page closes: the saved profile, or none.
    void fechou(std::optional<ProviderProfile> resultado);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool event(QEvent* evento) override;

private:
    void _criarCampos();
    void _montar();
    void _montarFormulario(QVBoxLayout* coluna);
    void _montarOficial(QVBoxLayout* coluna);
    void _atualizarVista();
    void _mensagemDe(std::exception_ptr falha);
    void _definirMensagem(const QString& texto, bool sucesso);
    void _fechar(std::optional<ProviderProfile> resultado);
    QWidget* _caixaDeStatus();
    QWidget* _secao(const QString& titulo, QWidget* acao, const QList<QWidget*>& corpo);
    QWidget* _par(QWidget* a, QWidget* b);
    QWidget* _campo(const QString& rotulo, QWidget* entrada, const QString& ajuda = {});
    QWidget* _chave(const QString& titulo, const QString& ajuda, bool valor,
                    std::function<void(bool)> aoMudar, const QString& nome);
    QWidget* _deslizador(const QString& titulo, const QString& valor, int minimo, int maximo, int atual,
                         std::function<void(int)> aoMudar, std::function<QString(int)> rotulo,
                         const QString& nome);
    QWidget* _campoVisiveis();
    void _guardarCampos();
    void _aplicarApplicationState(Qt::ApplicationState estado);

    Provedores& _provedores;
    ServicosDoProvedorNaTela _naTela;
    bool _casaEmbutida = false;
    bool _fechado = false;
    bool _largoMontado = false;
    bool _montado = false;
    bool _montando = false;
    bool _lendoEstado = false;
    bool _releitura = false;
    quint64 _geracaoDoEstado = 0;
    int _leiturasIniciadas = 0;

    QLabel* _tituloDaBarra = nullptr;
    QPushButton* _botaoRemover = nullptr;
    QScrollArea* _rolagem = nullptr;

    // Fields kept across rebuilds (a rebuild follows the window across the wide bound).
    QLineEdit* _nome = nullptr;
    QLineEdit* _url = nullptr;
    QLineEdit* _campoChave = nullptr;
    QAction* _olho = nullptr;
    QLineEdit* _modelo = nullptr;
    QAction* _buscarModelos = nullptr;
    QPlainTextEdit* _sistema = nullptr;
    QLineEdit* _voltas = nullptr;
    QLineEdit* _minutos = nullptr;
    QList<QPointer<QWidget>> _guardados;

    // Rebuilt parts.
    QPushButton* _testar = nullptr;
    QPushButton* _salvar = nullptr;
    QPushButton* _visiveis = nullptr;
    QPushButton* _encontrar = nullptr;
    QWidget* _linhaResumo = nullptr;
    QVBoxLayout* _lugarDoStatus = nullptr;
    QVBoxLayout* _lugarDoCartao = nullptr;
    QVariantAnimation* _giro = nullptr;

    bool _editando = false;
    bool _chaveOculta = true;
    QString _versaoInstalada;
    bool _atualizandoVisto = false;
    std::optional<qint64> _inicioDaVigia;
    bool _ehServidorLocal() const;
    ProviderProfile& _collect();
    QCoro::Task<> _test();
    QCoro::Task<> _save();
    QCoro::Task<> _remover();
    QCoro::Task<> _detectarServidorLocal();
    QCoro::Task<> _pickModel();
    QCoro::Task<> _escolherVisiveis();
    void _abrirLoginConta();

    // The certification card for the model of the field (or the profile); none when
    // there is no model or no probe result.
    QWidget* _matrizCertificacaoCode();
    void _recomendado();

    // The official client
    QCoro::Task<> _carregarEstadoConta();
    QCoro::Task<> _recarregarModelosDaConta();
    QCoro::Task<> _salvarPerfilOficial();
    void _vigiarLogin();
    QCoro::Task<> _desconectarContaOficial();
    void _atualizacaoMudou();
};

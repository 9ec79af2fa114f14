#pragma once

// The worker agent profiles of the account: their list (opened from the settings hub) and the
// editor of one profile (opened from the list, for a new one or an existing one). The profiles
// live in the registry; these screens keep a working copy only while the editor is open.

#include "core/app_state/servicos.h"
#include "core/registros/leitura_dos_provedores.h"
#include "llm/perfis_agente.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class Mcp;
class Projetos;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class Interruptor;

// What the two screens read and change. The providers come through their read port only: the
// editor offers them and takes the active one for a new profile, it never changes them.
struct ServicosDosPerfis {
    PerfisAgente& perfis = servicos::perfisAgente();
    LeituraDosProvedores& provedores = servicos::leituraDosProvedores();
    // The recent and known projects, offered for a profile of one project.
    Projetos& projetos = servicos::projetos();
    // The configured MCP servers, whose listed tools a profile may allow; none offers none.
    Mcp* mcp = &servicos::mcp();
    // The account the profiles are filed under: the signed-in e-mail, else this device's local
    // account; trimmed and lower-cased.
    std::function<QString()> conta;
    // The project a new profile starts on: the open conversation's, else the current one
    // outside a companion's fence; empty when none.
    std::function<QString()> projetoAberto;
    // Asks before a removal; true only for "Excluir". None removes at once.
    std::function<bool(QWidget*, const PerfilAgente&)> confirmarRemocao;
    // Reviews and uses a profile saved from a found agent ("Usar este agente"; none: not offered).
    std::function<void(QWidget*, const PerfilAgente&)> usarPerfilEncontrado;

    // The program's own: the account and project read from the session, the open
    // conversation and the projects.
    static ServicosDosPerfis doSistema();
};

namespace perfis_agentes_page {

// The colours a profile may take, in the order the editor offers them; the first is a new
// profile's.
const QList<qint64>& paleta();

// One tool a profile may allow: the group it is shown under and its name as the model sees it.
struct FerramentaOferecida {
    QString grupo;
    QString nome;
    bool operator==(const FerramentaOferecida&) const = default;
};
// The built-in tools but those of background work (a worker never delegates again), image
// generation, and the listed tools of every configured MCP server (`mcp` none: no server),
// sorted by group, then by name.
QList<FerramentaOferecida> catalogoDeFerramentas(const Mcp* mcp);

// The editor's working values, one per field of a profile.
struct CamposDoPerfil {
    QString nome;
    QString descricao;
    QString systemPrompt;
    qint64 cor = 0;
    EscopoPerfilAgente escopo = EscopoPerfilAgente::usuario;
    ModeloPerfilAgente modoModelo = ModeloPerfilAgente::herdar;
    QString provedorId;
    QString modelo;
    QString projeto;
    bool restringirFerramentas = false;
    // In the order first ticked (or stored).
    QStringList ferramentas;
    bool injetarAgentsMd = true;
};

// The values the editor opens with: the edited profile's own, empty ones included; for a new
// profile the defaults, the active provider with its default model, and `projeto`.
CamposDoPerfil camposIniciais(const std::optional<PerfilAgente>& perfil, const QString& projeto,
                              const LeituraDosProvedores& provedores);
// The first provider profile whose id is `id`; none when no profile has it.
std::optional<ProviderProfile> provedorPorId(const LeituraDosProvedores& provedores, const QString& id);
// The models offered for a fixed model: the chosen one, the provider's default, then the ones
// it shows; only the chosen one when the provider is unknown.
QStringList modelosOferecidos(const std::optional<ProviderProfile>& provedor, const QString& modelo);
// The project names offered: the initial one, the chosen one, the recent and the known ones,
// trimmed, without repeats or empties, in plain text order.
QStringList projetosOferecidos(const Projetos& projetos, const QString& inicial, const QString& escolhido);
// The profile a save hands to the registry, built from the working values.
PerfilAgente perfilParaSalvar(const CamposDoPerfil& campos, const std::optional<PerfilAgente>& editado,
                              const QString& conta, qint64 agoraMs);
// The notice for a refused save: a name already taken, a field the registry refused, or the
// failure's own sentence.
QString fraseDaRecusa(std::exception_ptr falha);

} // namespace perfis_agentes_page

class PerfilAgenteEditorPage : public QWidget {
    Q_OBJECT
public:
    // `perfil` none: a new profile; `conta` files it; `projeto` is a new profile's project.
    PerfilAgenteEditorPage(std::optional<PerfilAgente> perfil, QString conta, QString projeto,
                           ServicosDosPerfis servicos, QWidget* pai = nullptr);

    const perfis_agentes_page::CamposDoPerfil& campos() const { return _campos; }
    // The first provider profile whose id is the chosen one, or none.
    std::optional<ProviderProfile> provedorSelecionado() const;
    bool salvando() const { return _salvando; }
    // The messages shown under the fields after the last save press (empty: none).
    QString erroDoNome() const;
    QString erroDoProvedor() const;
    QString erroDoModelo() const;

    // Checks the form and hands the profile to the registry; closes the page once stored.
    QCoro::Task<> salvar();

Q_SIGNALS:
    // The page is done (saved or cancelled) and leaves its navigator.
    void fechou();

private:
    void _montar();
    void _redesenhar();
    void _fechar();
    bool _validar();

    std::optional<PerfilAgente> _perfil;
    QString _conta;
    QString _projetoInicial;
    ServicosDosPerfis _s;
    perfis_agentes_page::CamposDoPerfil _campos;
    bool _salvando = false;
    bool _fechado = false;

    QLineEdit* _nome = nullptr;
    QLineEdit* _descricao = nullptr;
    QPlainTextEdit* _systemPrompt = nullptr;
    QLabel* _erroNome = nullptr;
    QLabel* _erroProvedor = nullptr;
    QLabel* _erroModelo = nullptr;
    QWidget* _cores = nullptr;
    QPushButton* _usuario = nullptr;
    QPushButton* _deProjeto = nullptr;
    QWidget* _blocoProjeto = nullptr;
    QComboBox* _projeto = nullptr;
    QComboBox* _modo = nullptr;
    QWidget* _blocoFixo = nullptr;
    QComboBox* _provedor = nullptr;
    QComboBox* _modelo = nullptr;
    Interruptor* _restringir = nullptr;
    QWidget* _blocoFerramentas = nullptr;
    QVBoxLayout* _chips = nullptr;
    Interruptor* _injetar = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _salvar = nullptr;
};

class PerfisAgentesPage : public QWidget {
    Q_OBJECT
public:
    explicit PerfisAgentesPage(ServicosDosPerfis servicos = ServicosDosPerfis::doSistema(),
                               QWidget* pai = nullptr);

    // The account's profiles, newest change first.
    QList<PerfilAgente> daConta() const;
    // Pushes the editor for `perfil` (none: a new one) on this page's navigator.
    PerfilAgenteEditorPage* abrir(const std::optional<PerfilAgente>& perfil);
    // Asks first; removes only on "Excluir".
    QCoro::Task<> remover(PerfilAgente perfil);

private:
    void _redesenhar();

    ServicosDosPerfis _s;
    QVBoxLayout* _lista = nullptr;
    QPushButton* _novo = nullptr;
};

#pragma once

// "Agentes encontrados": where to search (known projects, folders added here, personal
// configuration, host services, external tools), the read-only search, the found agents as
// cards, the review dialog of an agent's rules and "Usar este agente", which saves a profile
// and opens a new conversation. Reached from the personalise page's title bar and from the
// agent profiles' removal dialog; the profiles list's "Usar este agente" reviews and uses a
// profile saved from here earlier.

#include "agentes_encontrados/busca_de_agentes.h"
#include "agentes_encontrados/uso_de_agente.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// What the page reads and drives.
struct ServicosDosEncontrados {
    AnfitriaoDaBusca busca;
    AnfitriaoDoUso uso;
    // The current project (none inside a companion's fence), the recent and the known ones.
    std::function<std::optional<Projeto>()> projetoAtual;
    std::function<QList<Projeto>()> recentes;
    std::function<QList<Projeto>()> conhecidos;
    // Calls `aoMudar` (in `dono`) whenever the account or the projects change.
    std::function<void(QObject* dono, std::function<void()> aoMudar)> ouvirMudancas;
    // The platform's folder picker; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> escolherPasta;
    // The review dialog (`revisarAgenteEncontrado` by default).
    std::function<QCoro::Task<std::optional<bool>>(QWidget*, QString, QString, bool)> revisar;
    // Back to the first screen of the navigation and the screen in the main layout closed.
    std::function<void(QWidget*)> fecharTelas;

    // The program's own.
    static ServicosDosEncontrados doSistema();
};

namespace pagina {

inline constexpr char16_t kErroDaBusca[] =
    u"Não foi possível concluir a busca. Confira as permissões e a conexão SSH.";
inline constexpr char16_t kErroDoDestino[] =
    u"O destino não está disponível. Confira a conexão, o plano e as permissões.";

// The review dialog: the rules (or "Sem regras de texto nesta fonte.") under the notice;
// true for "Usar este agente" (not offered for a reference), false for "Cancelar", none when
// closed otherwise.
QCoro::Task<std::optional<bool>> revisarAgenteEncontrado(QWidget* contexto, QString nome, QString regras,
                                                         bool referencia = false);
// Reviews and uses a profile saved from a found agent (the profiles list's "Usar este agente").
QCoro::Task<> abrirPerfilEncontrado(QWidget* contexto, PerfilAgente perfil,
                                    ServicosDosEncontrados servicos = ServicosDosEncontrados::doSistema());
// The folder a person added on the page as a project of this computer.
Projeto projetoDaPasta(const QString& pasta, const QString& esteAparelho);
// "PC · <path>", or "VPS · <host label> · <path>".
QString subtituloDoProjeto(const Projeto& p);
// Opens the page on top of `contexto`'s screen.
void abrirAgentesEncontrados(QWidget* contexto);

} // namespace pagina

class DialogoDoAgenteEncontrado : public QDialog {
    Q_OBJECT
public:
    DialogoDoAgenteEncontrado(const QString& nome, const QString& regras, bool referencia,
                              QWidget* pai = nullptr);
    // None until a button closed it.
    std::optional<bool> escolha() const { return _escolha; }

private:
    std::optional<bool> _escolha;
};

class AgentesEncontradosPage : public QWidget {
    Q_OBJECT
public:
    explicit AgentesEncontradosPage(ServicosDosEncontrados servicos = ServicosDosEncontrados::doSistema(),
                                    QWidget* pai = nullptr);
    ~AgentesEncontradosPage() override;

    // The candidate projects: the current, the recent, the known and the added ones, those that
    // live here or on an SSH host, one per place.
    QList<Projeto> _projetos() const;
    QString _contaAtual() const;

    QCoro::Task<> _escanear();
    QCoro::Task<> _revisar(AgenteEncontrado agente);
    QCoro::Task<> _adicionar();
    void _mudou();

    void marcar(const QString& identidade, bool marcado);
    void definirOpcoes(bool pessoais, bool servicos, bool mcp);

    const QList<AgenteEncontrado>& agentes() const { return _agentes; }
    const QSet<QString>& selecionados() const { return _selecionados; }
    const QList<Projeto>& pastasAdicionadas() const { return _pastasAdicionadas; }
    bool ocupado() const { return _ocupado; }
    bool buscou() const { return _buscou; }
    bool parcial() const { return _parcial; }
    const QString& erro() const { return _erro; }

private:
    void _redesenhar();
    void _redesenharCartoes();
    void _definirOcupado(bool ocupado);

    ServicosDosEncontrados _s;
    QSet<QString> _selecionados;
    QList<Projeto> _pastasAdicionadas;
    std::shared_ptr<BuscaDeAgentes> _busca;
    QList<AgenteEncontrado> _agentes;
    bool _pessoais = false;
    bool _servicos = false;
    bool _mcp = true;
    bool _ocupado = false;
    bool _buscou = false;
    bool _parcial = false;
    QString _erro;
    QString _conta;

    QVBoxLayout* _listaDeProjetos = nullptr;
    QPushButton* _escolherPasta = nullptr;
    QCheckBox* _caixaPessoais = nullptr;
    QCheckBox* _caixaMcp = nullptr;
    QCheckBox* _caixaServicos = nullptr;
    QPushButton* _escanearBotao = nullptr;
    QWidget* _girador = nullptr;
    QLabel* _linhaDeErro = nullptr;
    QLabel* _avisoParcial = nullptr;
    QLabel* _vazio = nullptr;
    QVBoxLayout* _cartoes = nullptr;
};

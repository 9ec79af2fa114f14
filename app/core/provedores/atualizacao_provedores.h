#pragma once

// Keeping the official clients current: folding the models an updated official client
// newly offers into its profiles, and the service that checks and updates the clients.

#include "core/base/relogio.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/models_provedor.h"
#include "core/texto/texto_traduzivel.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace atualizacao_provedores {

// Models of `depois` that `antes` lacks, in the order of `depois`, without "auto".
QStringList modelosNovos(const QStringList& antes, const QStringList& depois);
// Adds the new models to the profile's visible-models filter; a profile without a
// filter already shows every model and is left as it is.
void incorporarModelosNovos(ProviderProfile& perfil, const QStringList& novos);
// Display name of an official client by its runtime id.
QString nomeDoClienteOficial(const QString& runtimeId);

// What the updater reads and changes of the provider profiles and of the conversations that
// use them. The central state object installs it at start; until then there are no profiles.
class PerfisDoAtualizador {
public:
    virtual ~PerfisDoAtualizador() = default;
    virtual QList<ProviderProfile> provedores() const = 0;
    // Replaces, in memory only, the profile with that id; nothing when it is gone.
    virtual void substituirPerfil(const ProviderProfile& perfil) = 0;
    // Reads the profile's models again and saves every profile; the models read.
    virtual QCoro::Task<QStringList> buscarModelos(ProviderProfile perfil) = 0;
    virtual QCoro::Task<> salvarProvedores() = 0;
    // The label of a model for people.
    virtual QString rotuloDoModelo(const QString& modelo) const = 0;
    // The local owner of conversations: an update's results are dropped when it changes.
    virtual QString contaDasConversas() const = 0;
    // The profiles of the conversations whose answer is being generated now.
    virtual QList<ProviderProfile> perfisGerandoAgora() const = 0;
};

// Never null: without an installed one, a stand-in with no profiles.
PerfisDoAtualizador& perfis();
void instalarPerfis(PerfisDoAtualizador* perfis);

} // namespace atualizacao_provedores

// ---- Keeping the official clients current

// The state of one client, by command; replaced as a whole.
struct EstadoAtualizacaoProvedor {
    QString instalada;
    QString ultima;
    bool disponivel = false;
    bool atualizando = false;
    QString erro;
    QString passoManual;
    QString linha; // the installer's last output line while it runs
};

// What the settings row shows of all the clients in use.
struct ResumoDasAtualizacoes {
    int emUso = 0;
    int disponiveis = 0;
    // A check of all clients or an update of one is running.
    bool ocupado = false;
    bool automatico = true;
    bool operator==(const ResumoDasAtualizacoes&) const = default;
};

// Checks the clients in use at start and once a day, updates them through the official
// installer when asked or automatically (never while a conversation uses one) and then
// refreshes the models of their profiles. One check and one update per command at a time.
// What the updater works with: the store that keeps its switch, when it last checked and the
// local account's generation.
class AnfitriaoDoAtualizadorDeProvedores : public virtual StoreDoProcesso {};

class AtualizadorDeProvedores : public QObject {
    Q_OBJECT
public:
    // The program's updater is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp) and handed down; screens take it from
    // servicos.h.
    explicit AtualizadorDeProvedores(AnfitriaoDoAtualizadorDeProvedores& anfitriao) : _anfitriao(anfitriao) {}

    static constexpr char16_t kPrefAutomatico[] = u"provedores_atualizar_auto";
    static constexpr char16_t kPrefConferidoEm[] = u"provedores_conferido_em";
    static constexpr qint64 kHoraMs = 3'600'000;
    static constexpr qint64 kDiaMs = 86'400'000;
    static constexpr char16_t kOcupado[] =
        TEXTO_TRADUZIVEL(u"Há uma conversa usando este provedor agora. Atualize quando ela terminar.");

    // Once per process: reads the switch, checks every client now and then hourly.
    void iniciar();
    QCoro::Task<> conferirTodos(bool automatico = false);
    QCoro::Task<EstadoAtualizacaoProvedor> conferir(QString runtimeId);
    QCoro::Task<ResultadoAtualizacaoRuntime> atualizar(QString runtimeId, bool silencioso = false);
    QCoro::Task<> atualizarTodos();
    void definirAutomatico(bool ligado);
    // The runtime ids of official-account profiles, the first per command.
    QStringList runtimesEmUso() const;
    // True while a conversation generates with a profile of that client.
    bool ocupado(const QString& runtimeId) const;
    EstadoAtualizacaoProvedor estadoDe(const QString& runtimeId) const;
    ResumoDasAtualizacoes resumo() const;
    void dispose();

    bool automatico() const { return _automatico; }
    bool conferindo() const { return _conferindo; }
    // Shows a short text to the person (the start-up gives it a floating message).
    std::function<void(QString)> aviso;

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<EstadoAtualizacaoProvedor> _conferir(QString comando, QString runtimeId);
    QCoro::Task<ResultadoAtualizacaoRuntime> _atualizar(QString comando, QString runtimeId, bool silencioso);
    void _definir(const QString& comando, EstadoAtualizacaoProvedor estado);
    // Renews the code-mode verdict of one profile of the client for its installed version;
    // true when the profile changed.
    QCoro::Task<bool> _recertificar(QString comando, QString runtimeId, QString perfilId,
                                    std::function<bool()> mesmaConta);

    template <typename T> struct EmCurso;
    AnfitriaoDoAtualizadorDeProvedores& _anfitriao;
    bool _automatico = true;
    bool _iniciado = false;
    bool _conferindo = false;
    std::unique_ptr<relogio::Temporizador> _relogioDiario;
    QHash<QString, EstadoAtualizacaoProvedor> _estados;
    QHash<QString, std::shared_ptr<EmCurso<EstadoAtualizacaoProvedor>>> _checagens;
    QHash<QString, std::shared_ptr<EmCurso<ResultadoAtualizacaoRuntime>>> _atualizacoes;
};

#pragma once

// The place card of a folder of the drawer ("Detalhes" of the folder menu): what the place
// is and where it lives, whether it is reachable, facts about its conversations, the long
// mission of its latest conversation and live metrics of the folder. Its pencil renames
// the connection. Opened as a dropdown under the folder's header.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/projetos/metricas_projeto.h"
#include "core/projetos/projeto.h"
#include "core/registros/models.h"
#include "core/tarefas/missao_longa.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

enum class CorDaFicha { primaria, secundaria, terciaria, verde, laranja, neutra, erro };

// What one opening knows.
struct FatosDaFicha {
    QString pasta;
    std::optional<Projeto> projeto;
    int contagem = 0;
    std::optional<qint64> maisAntigaMs;
    std::optional<qint64> ultimaAtividadeMs;
    std::optional<MissaoLonga> missao;
    int tarefas = 0;
    std::optional<QString> estadoNuvem; // cloud-hosted SSH places only
    bool daqui = true;
    std::optional<qint64> ultimaConexaoMs;
    bool conectado = false;
};

struct EstadoDaFicha {
    QString rotulo; // Portuguese; translated when shown
    CorDaFicha cor;
    QString icone;
};

struct LinhaDaFicha {
    QString rotulo; // Portuguese; translated when shown
    QString valor;
};

struct ChipDaFicha {
    QString icone;
    QString texto;
    CorDaFicha cor;
};

// What the running system's lookups read, each the process's own unless given.
struct RegistrosDaFicha {
    const ListaDeConversas& lista = servicos::lista();
    const ConversaAberta& aberta = servicos::conversaAberta();
    Provedores& provedores = servicos::provedores();
    // The long missions and the tasks of the folder's latest conversation.
    MissoesLongas& missoes = servicos::missoesLongas();
    Tarefas& tarefas = servicos::tarefas();
    // The places: where they live, their nicknames, the last SSH connection, the live
    // terminals and the shared folders' clients.
    Projetos& projetos = servicos::projetos();
    Store& store = servicos::store();
    Terminais& terminais = servicos::terminais();
    PastasEmRede& pastasEmRede = servicos::pastasEmRede();
};

// The lookups of an opening; `doSistema` wires them to the conversation services and their
// neighbours.
struct ServicosDaFicha {
    std::function<QList<Conversation>()> conversas;
    std::function<QString()> conversaAberta;
    std::function<std::optional<MissaoLonga>(QString)> missaoDe;
    std::function<int(QString)> tarefasDe;
    // The account's cloud sessions ("/ssh-nuvem/sessoes"); none when no account is signed in.
    std::function<QCoro::Task<std::optional<Json>>()> sessoesDaNuvem;
    std::function<bool(const Projeto&)> daquiMesmo;
    std::function<std::optional<qint64>(const Projeto&)> ultimaConexao;
    std::function<bool(const Projeto&)> conectadoSsh;
    // Measures a place: an existing folder of this device, an SSH project while its server is
    // connected, a shared folder through its paired device.
    std::function<QCoro::Task<std::optional<MetricasProjeto>>(Projeto)> metricas;
    // Stores the nickname; throws ErroDeArgumento with a readable text on failure.
    std::function<void(const Projeto&, QString)> renomearConexao;
    std::function<void()> reconstruir;

    static ServicosDaFicha doSistema(RegistrosDaFicha registros = {});
};

namespace ficha_da_pasta {

QString tipoProjetoNaFicha(bool daqui, const std::optional<Projeto>& projeto);
EstadoDaFicha estadoDaFicha(const FatosDaFicha& fatos);
// The owner device, else "Computador Windows" for a Windows path, else "Outro aparelho".
QString nomeDoAparelho(const std::optional<Projeto>& projeto);
QList<LinhaDaFicha> linhas(const FatosDaFicha& fatos);
QList<ChipDaFicha> chips(const MetricasProjeto& m);
// "05/03/2024" and "05/03/2024 · 14:07", local time.
QString _dataCurta(qint64 ms);
QString _dataHoraCurta(qint64 ms);
// The "estado" of the last session of the answer's "data" list whose "host" is `host`;
// "sem sessão" when none matches.
QString estadoDaNuvemDe(const Json& resposta, const QString& host);
// The facts of an opening from the lookups (without the cloud state).
FatosDaFicha fatosDe(const QString& pasta, const std::optional<Projeto>& projeto, int contagem,
                     const ServicosDaFicha& servicos);

// Opens the card under `ancora`; completes when it closes.
QCoro::Task<> fichaDaPasta(QWidget* gaveta, QWidget* ancora, QString pasta, std::optional<Projeto> projeto,
                           int contagem, ServicosDaFicha servicos);
QCoro::Task<> renomearConexao(QWidget* gaveta, Projeto projeto, ServicosDaFicha servicos);

} // namespace ficha_da_pasta

// The card's content.
class FichaDaPasta : public QWidget {
    Q_OBJECT
public:
    explicit FichaDaPasta(const FatosDaFicha& fatos, QWidget* pai = nullptr);
    // Replaces the loading line by the metrics block or the unavailable note.
    void mostrarMetricas(const std::optional<MetricasProjeto>& metricas);

Q_SIGNALS:
    void renomear();
    // The metrics area changed its content.
    void mudouDeTamanho();

private:
    QWidget* _areaDasMetricas;
    QVBoxLayout* _colunaDasMetricas;
};

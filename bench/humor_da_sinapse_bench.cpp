// A companion's mood engine while the person watches it: every change of the central state
// makes it read the state again (the companion's record, its open conversation's newest
// message from the person, whether the answer generates and streams, its routines). Measured
// here with the real central state and the readers the root installs, the companion's
// conversation open with MENSAGENS (10,000 unless set) messages and its answer streaming.
// Rows: /0 the person's message just before the streaming answer (a chat), /1 the person's
// only message is the first one (a long run of answers and tool turns after one prompt, the
// walk's worst case); /-1 the same state as /0 with no engine listening (the central state's
// notification alone: the engine's share is the difference). With TZ unset, as on most
// desktops, the C library looks at the zone file again at every local-time conversion, and
// the engine makes several per notification (TZ set in the environment shows the rest).
//   ns per iteration   one notification of the central state, the engine's work included
//   temporizadores     timers the engine keeps pending on the clock after the run (one is
//                      right: the next moment its mood can change by itself)
//   temporizadores_apos_5min  the same after five minutes of the clock pass in 16 ms steps
//                      with a notification at each (the reaction ends, the idle limit passes)
//   mudancas           mood changes the listener heard during the timed notifications (none
//                      is right: the streaming answer holds it)

#include "apoio/sinapses_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/store_preferencias.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The companions' state of this run, on a host the run fills.
apoio::SinapsesDeTeste& sinapsesDaMedida() {
    static apoio::SinapsesDeTeste s;
    return s;
}

Preferencias* gLoja = nullptr;

qint64 mensagensDaConversa() {
    bool ok = false;
    const qint64 n = qEnvironmentVariableIntValue("MENSAGENS", &ok);
    return ok && n > 1 ? n : 10'000;
}

// The companion's conversation: `n` messages, the last one the answer being streamed; the
// person wrote every other one (`soAPrimeira` false) or only the first.
QList<Message> conversaLonga(const QString& conversa, qint64 n, bool soAPrimeira, qint64 agora) {
    QList<Message> l;
    l.reserve(n);
    for (qint64 i = 0; i < n; ++i) {
        const bool doUsuario = soAPrimeira ? i == 0 : i % 2 == (n - 2) % 2;
        const bool ultima = i == n - 1;
        const qint64 quando = agora - (n - i) * 1000;
        Message m(u"m%1"_s.arg(i), conversa, doUsuario && !ultima ? u"user"_s : u"assistant"_s,
                  {ContentPart::text(
                      doUsuario ? u"obrigado, pode seguir com a próxima parte"_s
                                : u"Feito: a função agora trata o caso vazio e o teste cobre isso."_s)},
                  quando, quando);
        m.status = ultima ? u"streaming"_s : u"completed"_s;
        l.append(std::move(m));
    }
    return l;
}

void BM_NotificacaoDoEstadoComRespostaTransmitindo(benchmark::State& state) {
    const bool soAPrimeira = state.range(0) == 1;
    const bool semMotor = state.range(0) < 0;
    const qint64 n = mensagensDaConversa();
    AppState& raiz = AppState::instance();
    ligarFontesDasSinapses(raiz, *gLoja);
    sinapsesDaMedida().refazer();
    // The engine measured reads the central state as the root's own engines do.
    sinapsesDaMedida().estado().humores().fontes = fontesDoHumorDaRaiz(raiz);

    Zerudad s;
    s.id = u"s1"_s;
    s.nome = u"Bia"_s;
    s.estado = u"ativa"_s;
    const QString conversaId = u"sinapse-s1"_s;
    sinapsesDaMedida().estado().registrarParaTeste(s, conversaId);

    const qint64 agora = relogio::agoraMs();
    const Conversation c(conversaId, u"Bia"_s, u"lumora"_s, u"modelo"_s, agora - n * 1000, agora, QString());
    QList<Message> mensagens = conversaLonga(conversaId, n, soAPrimeira, agora);
    const QString viva = mensagens.last().id;
    raiz.conversaAberta().mudarAtual(c, std::move(mensagens));
    auto sessao = std::make_shared<SessaoDeConversa>(conversaId);
    sessao->gerando = true;
    sessao->mensagemId = viva;
    raiz.sessoesDoTurno().definirSessaoParaTeste(conversaId, sessao);

    relogio::RelogioManual* relogioManual = relogio::RelogioManual::atual();
    const int pendentesAntes = relogioManual->pendentes();
    VigiaDoHumor& motor = VigiaDoHumor::compartilhado(sinapsesDaMedida().estado(), s);
    QObject ouvinte;
    qint64 mudancas = 0;
    if (!semMotor) motor.ouvir(&ouvinte, [&mudancas] { ++mudancas; });
    raiz.notificar();
    if (!semMotor && motor.humor() != HumorDaSinapse::feliz) {
        state.SkipWithError(
            qPrintable(u"the streaming answer shows "_s + humor_da_sinapse::nome(motor.humor())));
        return;
    }
    mudancas = 0;

    for (auto _ : state)
        raiz.notificar();

    state.counters["mudancas"] = double(mudancas);
    state.counters["temporizadores"] = double(relogioManual->pendentes() - pendentesAntes);
    // Five minutes of streaming in frame-sized steps: the reaction's end and the idle limit
    // fall due and each reschedules the one timer.
    for (int i = 0; i < 300'000 / 16; ++i) {
        relogioManual->avancar(16);
        raiz.notificar();
    }
    state.counters["temporizadores_apos_5min"] = double(relogioManual->pendentes() - pendentesAntes);
    state.counters["mensagens"] = double(n);

    motor.dispose();
    raiz.sessoesDoTurno().definirSessaoParaTeste(conversaId, nullptr);
    raiz.conversaAberta().fechar();
    sinapsesDaMedida().refazer();
}
BENCHMARK(BM_NotificacaoDoEstadoComRespostaTransmitindo)->Arg(-1)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    // Noon local time: the engine's next moment is a reaction's end or the idle limit, not
    // the 23:00 boundary.
    relogio::RelogioManual::instalar(
        QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    std::unique_ptr<Preferencias> loja =
        QCoro::waitFor(Preferencias::abrir(casa.filePath(u"preferencias.json"_s)));
    gLoja = loja.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    while (Preferencias::gravacoesEmCurso() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    relogio::RelogioManual::desinstalar();
    return 0;
}

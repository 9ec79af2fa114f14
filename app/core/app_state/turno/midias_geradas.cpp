// Media the server generated during an answer: the images downloaded into the library
// and attached to the message, every medium bound to the action that produced it, and
// the model a vendor client really ran.

#include "core/app_state/turno/midias_geradas.h"

#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/documentos/imagem_compacta.h"
#include "core/ferramentas/midias_geradas.h"
#include "core/texto/idioma.h"
#include "runtime_oficial/runtime_oficial.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The bytes of an attached image small enough for a preview; none otherwise.
std::optional<QByteArray> lerParaPrevia(const QString& caminho) {
    // Runs on a pool thread, so it touches only its argument and the file. The size test comes
    // first to avoid opening a file that is already too large.
    const QFileInfo info(caminho);
    if (!info.isFile() || info.size() > midias_ferramenta::maiorImagemDaPrevia) return std::nullopt;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read at most one byte past the limit: the file may have grown since it was measured.
    QByteArray bytes = f.read(midias_ferramenta::maiorImagemDaPrevia + 1);
    if (bytes.size() > midias_ferramenta::maiorImagemDaPrevia) return std::nullopt;
    return bytes;
}

} // namespace

namespace app_state {

// Stores each image that is not sensitive in the library, adds it as a part, removes its link from
// the text and then saves and repaints. The part keeps the URL as its source, which is how
// vincularMidiasGeradasAsAcoes finds it.
QCoro::Task<> anexarImagensGeradas(MotorDoTurno& motor, std::shared_ptr<SessaoDeConversa> sessao,
                                   std::shared_ptr<Message> mensagem) {
    // Media announced while this runs wait for a later pass.
    const QList<MidiaGerada> geradas = sessao->midiasGeradas;
    QStringList anexadas;
    for (const MidiaGerada& g : geradas) {
        // An image is skipped when either the announcement or the message's actions mark it as
        // sensitive, so it is not downloaded here.
        if (g.sensivel || g.url.isEmpty() || midias_ferramenta::midiaGeradaSensivel(mensagem->acoes, g.url))
            continue;
        const auto guardada = co_await imagem_compacta::guardarImagemGerada(g.url);
        // One image that could not be stored does not stop the others.
        if (!guardada) continue;
        const bool jaEsta =
            std::any_of(mensagem->parts.cbegin(), mensagem->parts.cend(), [&](const ContentPart& p) {
                // Compared by stored path, not by URL, so a repeated pass or a second address that
                // ends in the same file adds no second part.
                return p.type() == u"image" && p.path() == guardada->path;
            });
        if (jaEsta) continue;
        models::OpcoesDaImagem opcoes;
        opcoes.fonte = g.url;
        opcoes.sensitive = g.sensivel;
        mensagem->parts =
            mensagem->parts + QList<ContentPart>{ContentPart::image(guardada->mime, guardada->path, opcoes)};
        anexadas << g.url;
    }
    // With nothing added the message is unchanged, so it is neither saved nor repainted.
    if (anexadas.isEmpty()) co_return;
    SessoesDoTurno::tirarMarkdownDaImagem(*mensagem, anexadas);
    co_await motor.anfitriao().sessoes().persistirMensagemAgora(sessao, *mensagem);
    motor.anfitriao().sessoes().agendarPintura(sessao);
}

// The list and the origins are taken by value, because the loop suspends between media and must
// not depend on the caller's copies.
QCoro::Task<> vincularMidiasGeradasAsAcoes(std::shared_ptr<Message> mensagem,
                                           QList<MidiaGerada> midiasGeradas,
                                           QHash<QString, OrigemDaMidia> origemDasMidias) {
    for (const MidiaGerada& g : midiasGeradas) {
        const QString& u = g.url;
        const auto info = origemDasMidias.constFind(u);
        // A medium without a recorded origin is treated as an image with an empty origin.
        const bool temInfo = info != origemDasMidias.constEnd();
        const QString origem = temInfo ? info->origem : QString();
        const QString tipo = temInfo && info->modelo3d ? u"3d"_s : u"imagem"_s;
        const qsizetype c = midias_ferramenta::etapaDaMidiaGerada(mensagem->acoes, u, tipo);
        // A negative index means no producing action was found, so the medium stays unbound. The
        // index serves only as this early test and is computed again after the waits.
        if (c < 0) continue;

        std::optional<ContentPart> anexada;
        for (const ContentPart& p : mensagem->parts)
            if (p.type() == u"image" && (p.fonte() == u || p.path() == u)) {
                anexada = p;
                break;
            }
        // One mark from the announcement, the attached part or the actions is enough. A sensitive
        // medium is still bound to its action with the flag set, but no preview is made.
        const bool sensivel = g.sensivel || (anexada && anexada->sensitive()) ||
                              midias_ferramenta::midiaGeradaSensivel(mensagem->acoes, u);
        const QString caminho = anexada ? anexada->path().value_or(QString()) : QString();

        MidiaDaAcao midia;
        // The local file is preferred to the address: a URL "u1" stored as "/b/a.png" gives
        // "/b/a.png", while one with no attached part keeps "u1" and falls back to the JPEG type.
        midia.fonte = caminho.isEmpty() ? u : caminho;
        midia.mime = anexada ? anexada->mime().value_or(u"image/jpeg"_s) : u"image/jpeg"_s;
        midia.nome = anexada ? anexada->nome().value_or(QString()) : QString();
        midia.origem = origem;
        midia.sensivel = sensivel;

        if (!sensivel && !caminho.isEmpty()) {
            std::optional<QByteArray> bytes;
            try {
                // Reading happens off the calling thread. An exception counts as having no bytes,
                // which leaves the medium as filled in above.
                bytes = co_await QtConcurrent::run(lerParaPrevia, caminho);
            } catch (...) {
                bytes.reset();
            }
            if (bytes) {
                midias_ferramenta::OpcoesDaPrevia opcoes;
                opcoes.fonte = caminho;
                opcoes.nome = midia.nome;
                opcoes.origem = origem;
                // A saved preview replaces the whole record; without one, the record built above
                // is used.
                if (auto previa = co_await midias_ferramenta::guardarPreviaDaAcao(*bytes, midia.mime, opcoes))
                    midia = *previa;
            }
        }

        // The actions may have changed during the awaits: find the producer again.
        const qsizetype agora = midias_ferramenta::etapaDaMidiaGerada(mensagem->acoes, u, tipo);
        // If the producer was at index 2 and an action was inserted before it during a wait, it is
        // now at 3, and the old index would give the medium to the wrong action.
        if (agora < 0) continue;
        QList<AcaoDaIa> acoes = mensagem->acoes;
        // The URL is passed along with the medium because `midia.fonte` may by now be a local path
        // that no longer identifies the announcement.
        acoes[agora] =
            acoes[agora].comMidias(midias_ferramenta::mesclarMidiaGerada(acoes[agora].midias(), midia, u));
        mensagem->acoes = acoes;
    }
}

void registrarModeloQueRodou(Provedores& provedores, const ProviderProfile& perfil, Message& mensagem,
                             const QString& nome) {
    // Copied first because `mensagem.model` is overwritten at the end, while the comparison, the
    // action and the report all need the requested name.
    const QString pedido = mensagem.model;
    // The real model behind the alias the client was asked for is kept in the stored profile.
    for (ProviderProfile p : provedores.provedores()) {
        if (p.id != perfil.id) continue;
        // `p` is a copy, so a change counts only after substituirPerfil, and the profile is
        // replaced and saved only when this call returns true.
        if (RuntimeOficial::registrarModeloQueRodou(p, pedido, nome)) {
            provedores.substituirPerfil(p);
            // The save is not awaited, so this function returns without knowing whether it
            // succeeded.
            assincrono::soltar(provedores.salvarProvedores(),
                               u"[provedores] nao salvei o modelo que rodou: "_s);
        }
        break;
    }
    // The test is not plain string equality, since the requested name may be an alias of the model
    // that ran.
    if (!runtime_oficial::modeloRodouComoPedido(pedido, nome)) {
        AcaoDaIa::Campos c;
        c.ferramenta = u"modelo_trocado"_s;
        c.rotulo = idioma::t(u"Modelo trocado pelo cliente oficial"_s);
        c.ok = false;
        c.detalhe = idioma::t(u"pedido"_s) + ": "_L1 + provedores.rotuloDoModelo(pedido) + u" · "_s +
                    idioma::t(u"rodou"_s) + ": "_L1 + provedores.rotuloDoModelo(nome);
        c.aposTexto = 0;
        mensagem.acoes = mensagem.acoes + QList<AcaoDaIa>{AcaoDaIa(c)};
        // The report carries the raw model names, while the action's detail above uses their
        // labels.
        RelatoAutomatico::contar("Cliente oficial trocou o modelo: pedido "_L1 + pedido + ", rodou "_L1 +
                                     nome,
                                 std::nullopt, perfil.runtimeId, u"modelo_trocado"_s);
    }
    // Done whether or not a switch was found, so an answer requested by alias also ends up with
    // the reported name.
    mensagem.model = nome;
}

} // namespace app_state

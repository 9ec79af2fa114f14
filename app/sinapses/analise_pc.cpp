#include "sinapses/analise_pc.h"

#include "core/automacoes/automacoes.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "core/registros/models.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"

#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace AnaliseDoPc {

FontesDaAnalise& fontesDoPrograma() {
    static FontesDaAnalise fontes;
    return fontes;
}

namespace {

// ".ext" from the last dot of the name; a name with no dot, or whose only dot leads it (a
// hidden file), has none.
QString extensaoDe(const QString& nome) {
    const qsizetype ponto = nome.lastIndexOf(u'.');
    return ponto > 0 ? nome.mid(ponto) : QString();
}

QString linhaDoArquivo(const QString& nome, const struct stat& st) {
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    const QString quando = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(Qt::ISODateWithMs);
    return nome + u" · "_s + extensaoDe(nome) + u" · "_s + QString::number(qint64(st.st_size)) +
           u" bytes · "_s + quando;
}

struct Quadro {
    DIR* pasta = nullptr;
    QString relativo;
};

// Closes whatever the walk still holds, also when it ends by an error.
struct Pilha {
    std::vector<Quadro> quadros;
    ~Pilha() {
        for (Quadro& q : quadros)
            if (q.pasta) ::closedir(q.pasta);
    }
    void empilhar(nucleo::Descritor fd, const QString& relativo) {
        DIR* d = ::fdopendir(fd.fd());
        if (!d) throw nucleo::ForaDaCerca(nucleo::MotivoDaRecusa::sistema, relativo, errno);
        fd.liberar();
        quadros.push_back({d, relativo});
    }
    void desempilhar() {
        ::closedir(quadros.back().pasta);
        quadros.pop_back();
    }
};

} // namespace

Listagem listarAqui(const QString& pasta, std::optional<QDateTime> desde, int teto) {
    Listagem r;
    if (teto <= 0 || !QFileInfo(pasta).isDir()) return r;
    // The released folder is the fence's root: nothing beneath it is opened through a link.
    const nucleo::Cerca cerca(pasta);
    const qint64 desdeMs = desde ? desde->toMSecsSinceEpoch() : 0;
    Pilha pilha;
    pilha.empilhar(cerca.abrirPasta(u"."_s), u"."_s);
    while (!pilha.quadros.empty()) {
        Quadro& topo = pilha.quadros.back();
        errno = 0;
        const dirent* e = ::readdir(topo.pasta);
        if (!e) {
            if (errno != 0) throw nucleo::ForaDaCerca(nucleo::MotivoDaRecusa::sistema, topo.relativo, errno);
            pilha.desempilhar();
            continue;
        }
        const char* n = e->d_name;
        if ((n[0] == '.' && n[1] == '\0') || (n[0] == '.' && n[1] == '.' && n[2] == '\0')) continue;
        // Every entry met counts, links and folders alike.
        if (r.examinadas >= kEntradasPorPasta) break;
        ++r.examinadas;
        const QString nome = QFile::decodeName(n);
        struct stat st {};
        if (::fstatat(::dirfd(topo.pasta), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const QString relativo = topo.relativo == u"." ? nome : topo.relativo + u'/' + nome;
            try {
                pilha.empilhar(cerca.abrirPasta(relativo), relativo);
            } catch (const nucleo::ForaDaCerca&) {
                // A folder that cannot be opened (no permission, swapped meanwhile) is passed over.
            }
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (desde) {
            const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
            if (ms < desdeMs) continue;
        }
        r.linhas << linhaDoArquivo(nome, st);
        if (r.linhas.size() >= teto) break;
    }
    return r;
}

QCoro::Task<QStringList> _listar(QString pasta, std::optional<QDateTime> desde, int teto) {
    Listagem r = co_await nucleo::executar(
        [pasta, desde, teto](nucleo::Andamento&) { return listarAqui(pasta, desde, teto); });
    co_return std::move(r.linhas);
}

namespace {

QString secao(const QString& titulo, const QStringList& linhas) {
    return titulo + u":\n"_s + linhas.join(u'\n');
}

[[noreturn]] void contaMudou() {
    throw ErroDeEstado(u"analysis_account_changed"_s);
}

} // namespace

QCoro::Task<QString> coletar(EscopoDaAnalise escopo, Zerudad sinapse, QStringList pastas,
                             FontesDaAnalise fontes) {
    QStringList secoes;
    const QString metadados = idioma::t(u"somente metadados"_s);
    if (escopo.pastas) {
        QStringList linhas;
        for (const QString& pasta : std::as_const(pastas)) {
            if (linhas.size() >= kLinhasDeArquivos) break;
            linhas << co_await _listar(pasta, std::nullopt, kLinhasDeArquivos - int(linhas.size()));
        }
        secoes << secao(idioma::t(u"Pastas liberadas para a Zerudad"_s) + u" ("_s + metadados + u", "_s +
                            idioma::t(u"máximo 300 arquivos"_s) + u")"_s,
                        linhas);
    }
    if (escopo.downloads) {
        const QString downloads = fontes.pastaDeDownloads ? fontes.pastaDeDownloads() : QString();
        if (downloads.isEmpty()) throw ErroDeEstado(u"downloads_unavailable"_s);
        const QDateTime desde = relogio::agora().toLocalTime().addSecs(-604'800);
        const QStringList linhas = co_await _listar(downloads, desde);
        secoes << secao(idioma::t(u"Downloads dos últimos 7 dias"_s) + u" ("_s + metadados + u")"_s, linhas);
    }
    if (escopo.tarefas) {
        const QString dono = fontes.donoDasConversas ? fontes.donoDasConversas() : QString();
        const auto contaDeAgora = [&fontes] {
            return (fontes.contaLocal ? fontes.contaLocal() : QString()).trimmed().toLower();
        };
        QStringList falhas;
        const QList<Tarefa> todas = fontes.tarefas ? fontes.tarefas() : QList<Tarefa>();
        for (const Tarefa& t : todas) {
            if (t.estado != models::EstadoTarefa::falhou) continue;
            std::optional<Conversation> c;
            if (fontes.conversa) c = co_await fontes.conversa(t.conversaId);
            if (contaDeAgora() != dono) contaMudou();
            if (c && c->conta == dono) falhas << t.titulo;
        }
        QStringList linhas;
        for (const Objetivo& o : std::as_const(sinapse.objetivos))
            if (!o.feito) linhas << o.texto;
        const QList<Automacao> automacoes = fontes.automacoes ? fontes.automacoes() : QList<Automacao>();
        for (const Automacao& a : automacoes)
            if (a.sinapseId == sinapse.id &&
                (a.ultimoEstado.contains(u"falh"_s) || a.ultimoEstado.contains(u"erro"_s)))
                linhas << a.titulo;
        for (const AtividadeDaSinapse& a : std::as_const(sinapse.atividade))
            if (a.estado == u"erro") linhas << a.titulo;
        linhas << falhas;
        secoes << secao(idioma::t(u"Tarefas pendentes"_s),
                        linhas.first(std::min<qsizetype>(linhas.size(), kLinhasDeTarefas)));
    }
    if (escopo.emails)
        secoes << idioma::t(
            u"Se houver Gmail conectado, procure nos últimos 14 dias e-mails sem resposta e promessas "
            u"de envio como “vou enviar” ou “segue em anexo” sem anexo. Peça autorização se precisar; "
            u"nenhum e-mail foi lido nesta coleta."_s);
    if (escopo.sites) {
        QList<SiteDaAnalise> sites;
        if (fontes.historico) sites = co_await fontes.historico(7);
        QStringList linhas;
        for (const SiteDaAnalise& s : std::as_const(sites)) {
            if (linhas.size() >= kLinhasDeSites) break;
            linhas << s.titulo + u" · "_s + s.dominio + u" · "_s + s.hora;
        }
        secoes << secao(idioma::t(u"Sites visitados (extensão do navegador)"_s), linhas);
    }
    co_return idioma::t(u"Análise do computador"_s) + u"\n\n"_s + secoes.join(u"\n\n"_s);
}

} // namespace AnaliseDoPc

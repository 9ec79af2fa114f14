/*
 * Keeps a vault's notes in one of two places: a local folder reached through the fence, or a
 * document-provider location reached through a method channel. For the folder, listing, reading
 * and writing are blocking functions that run on a worker with copies of their arguments, while
 * the existence check and the settings read run on the calling thread. Fence refusals leave here
 * as ErroDoCofre or CaminhoForaDoCofre with a ready sentence. The channel kind sends its location
 * with each request and reads the reply leniently, so a reply of the wrong shape becomes an empty
 * list or false.
 */
#include "core/obsidian/armazem_do_cofre.h"

#include "core/nucleo/trabalho.h"

#include "core/base/json.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/canal_de_metodos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using nucleo::Cerca;
using nucleo::ForaDaCerca;
using nucleo::MotivoDaRecusa;

// The fence's refusal in the vault's own words (the model reads them).
[[noreturn]] void traduzir(const ForaDaCerca& e, const QString& caminho, const QString& falhou) {
    // Every way through ends in a throw: the reasons that break out end in the caller's general
    // sentence. The callers depend on this, since lerNota would otherwise return an empty text for
    // a note it never read.
    switch (e.codigo()) {
    case MotivoDaRecusa::fora:
        throw CaminhoForaDoCofre(u"Caminho \""_s + caminho + u"\" sai do cofre."_s);
    case MotivoDaRecusa::link:
    case MotivoDaRecusa::eLink:
        throw CaminhoForaDoCofre(u"Caminho \""_s + caminho + u"\" aponta para fora do cofre."_s);
    case MotivoDaRecusa::vazio:
    case MotivoDaRecusa::nulo:
    case MotivoDaRecusa::controle:
    case MotivoDaRecusa::raiz:
        throw CaminhoForaDoCofre(u"Caminho \""_s + caminho +
                                 u"\" recusado: use um nome sem caracteres de controle."_s);
    case MotivoDaRecusa::especial:
        throw ErroDoCofre(u"\""_s + caminho +
                          u"\" não é uma nota: é um FIFO, um soquete ou um dispositivo."_s);
    case MotivoDaRecusa::ausente:
    case MotivoDaRecusa::naoEArquivo:
        throw ErroDoCofre(u"Não existe nota em \""_s + caminho + u"\"."_s);
    case MotivoDaRecusa::jaExiste:
        throw ErroDoCofre(u"Já existe: \""_s + caminho + u"\"."_s);
    case MotivoDaRecusa::naoEPasta:
    case MotivoDaRecusa::regra:
    case MotivoDaRecusa::raizIndisponivel:
    case MotivoDaRecusa::sistema:
        break;
    }
    throw ErroDoCofre(falhou);
}

// Callers build the fence outside their own try blocks, so a missing vault folder keeps this
// sentence and is not mistaken for a problem with the note's path.
Cerca cercaDe(const QString& raiz) {
    try {
        return Cerca(raiz);
    } catch (const ForaDaCerca&) {
        throw ErroDoCofre(u"A pasta do cofre não existe mais: "_s + raiz);
    }
}

// A folder opened beneath the root, closed on every way out.
struct Pasta {
    // Null until the folder was opened. closedir also closes the descriptor that fdopendir took
    // over.
    DIR* dir = nullptr;
    ~Pasta() {
        if (dir) closedir(dir);
    }
};

// Walks with a stack of relative paths instead of recursion, so the depth of the vault costs no
// call stack. The empty path stands for the root.
QList<ItemDoCofre> listarPasta(const QString& _raiz) {
    const Cerca cerca = cercaDe(_raiz);
    QList<ItemDoCofre> itens;
    // Depth first, in name order inside a folder; links are neither listed nor entered, and
    // each folder is opened beneath the root, so one swapped for a link is passed over.
    QStringList pilha{QString()};
    while (!pilha.isEmpty()) {
        const QString relativo = pilha.takeLast();
        Pasta p;
        try {
            p.dir = fdopendir(cerca.abrirPasta(relativo.isEmpty() ? u"."_s : relativo).liberar());
        } catch (const ForaDaCerca&) {
            // Losing the root fails the whole listing, while a subfolder that vanished or is
            // refused costs just its own notes.
            if (relativo.isEmpty()) throw ErroDoCofre(u"A pasta do cofre não existe mais: "_s + _raiz);
            continue;
        }
        if (!p.dir) continue;
        struct Entrada {
            QString nome;
            struct stat st;
        };
        std::vector<Entrada> entradas;
        while (const dirent* e = readdir(p.dir)) {
            // Following "." would enter the same folder again without end, and ".." would climb
            // out of it.
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            Entrada entrada{QFile::decodeName(e->d_name), {}};
            // Looked up from the open folder, not by path, and without following links, so the
            // link test below sees the link itself. An entry deleted since readdir returned it is
            // passed over.
            if (fstatat(dirfd(p.dir), e->d_name, &entrada.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            entradas.push_back(std::move(entrada));
        }
        // readdir promises no order; sorting makes two walks of an unchanged vault agree, also on
        // which notes fall under the ceiling.
        std::sort(entradas.begin(), entradas.end(),
                  [](const Entrada& a, const Entrada& b) { return a.nome < b.nome; });
        QStringList subpastas;
        for (const Entrada& e : entradas) {
            if (S_ISLNK(e.st.st_mode)) continue;
            // Skipped at the root alone: a folder named ".git" inside "Projetos" is still walked.
            if (relativo.isEmpty() &&
                (e.nome == u".obsidian"_s || e.nome == u".trash"_s || e.nome == u".git"_s))
                continue;
            const QString rel =
                (relativo.isEmpty() ? QString() : relativo + u'/') + QString(e.nome).replace(u'\\', u'/');
            if (S_ISDIR(e.st.st_mode)) {
                subpastas << rel;
                continue;
            }
            if (!S_ISREG(e.st.st_mode) || !rel.endsWith(u".md"_s)) continue;
            // Widened before multiplying, so a 32-bit time does not overflow. For example 12 s and
            // 345,678,901 ns give 12,345 ms.
            const qint64 ms = qint64(e.st.st_mtim.tv_sec) * 1000 + qint64(e.st.st_mtim.tv_nsec) / 1'000'000;
            itens << ItemDoCofre{rel, ms};
            // The ceiling ends the walk in the middle of a folder; the destructor of Pasta still
            // closes it.
            if (itens.size() >= ArmazemDoCofre::kMaximoDeNotas) return itens;
        }
        // Pushed backwards because the stack is taken from its end: with "a" and "b", "b" goes in
        // first and "a" is walked next, with all its subfolders, before "b".
        for (auto it = subpastas.crbegin(); it != subpastas.crend(); ++it)
            pilha << *it;
    }
    return itens;
}

// The size ceiling goes into the read itself, so a huge file is refused with its own sentence
// instead of being cut.
QString lerNota(const QString& _raiz, const QString& caminho) {
    const Cerca cerca = cercaDe(_raiz);
    QByteArray bytes;
    try {
        bytes = cerca.ler(caminho, ArmazemDoCofre::kMaximoDeBytes);
    } catch (const nucleo::LeituraExcedida&) {
        throw ErroDoCofre(u"Nota grande demais: \""_s + caminho + u"\"."_s);
    } catch (const nucleo::FalhaDeLeitura&) {
        throw ErroDoCofre(u"Não consegui ler \""_s + caminho + u"\"."_s);
    } catch (const ForaDaCerca& e) {
        traduzir(e, caminho, u"Não consegui ler \""_s + caminho + u"\"."_s);
    }
    return QString::fromUtf8(bytes);
}

void gravarNota(const QString& _raiz, const QString& caminho, const QString& texto, ModoGravacao modo) {
    const Cerca cerca = cercaDe(_raiz);
    // The temporary file is the fence's: a unique name made O_EXCL | O_NOFOLLOW in the note's
    // folder opened beneath the root, so nothing planted beside the note is ever written.
    try {
        nucleo::OpcoesDeGravacao opcoes;
        opcoes.criarPastas = true;
        // Creation asks the fence for a new file at the moment of writing; an earlier answer from
        // existe may be out of date by then.
        opcoes.somenteNovo = modo == ModoGravacao::criar;
        cerca.gravar(caminho, texto.toUtf8(), opcoes);
    } catch (const ForaDaCerca& e) {
        // A link at the note's own name is never written through nor replaced; a dangling one
        // still counts as something there.
        if (e.codigo() == MotivoDaRecusa::eLink)
            throw ErroDoCofre(modo == ModoGravacao::criar
                                  ? u"Já existe: \""_s + caminho + u"\"."_s
                                  : u"\""_s + caminho +
                                        u"\" é um link: a nota não é gravada através dele."_s);
        traduzir(e, caminho, u"Não consegui gravar \""_s + caminho + u"\"."_s);
    }
}

} // namespace

// The work carries its own copy of the root and does not touch this object from the worker.
QCoro::Task<QList<ItemDoCofre>> ArmazemPasta::listar() {
    // A walk of thousands of notes: on a worker, never on the interface thread.
    co_return co_await nucleo::executar([raiz = _raiz](nucleo::Andamento&) { return listarPasta(raiz); });
}

QCoro::Task<QString> ArmazemPasta::ler(QString caminho) {
    co_return co_await nucleo::executar(
        [raiz = _raiz, caminho](nucleo::Andamento&) { return lerNota(raiz, caminho); });
}

// A refusal by the fence is thrown as a sentence, never answered as false, so a bad path does not
// look like a free name.
QCoro::Task<bool> ArmazemPasta::existe(QString caminho) {
    const Cerca cerca = cercaDe(_raiz);
    try {
        co_return cerca.existe(caminho);
    } catch (const ForaDaCerca& e) {
        traduzir(e, caminho, u"Não consegui abrir \""_s + caminho + u"\"."_s);
    }
}

QCoro::Task<> ArmazemPasta::gravar(QString caminho, QString texto, ModoGravacao modo) {
    // The write ends with an fsync: on a worker.
    co_await nucleo::executar(
        [raiz = _raiz, caminho, texto, modo](nucleo::Andamento&) { gravarNota(raiz, caminho, texto, modo); });
}

QCoro::Task<QString> ArmazemPasta::lerConfiguracao(QString nome) {
    // Reduces the name to its last part: "x/../daily-notes.json" becomes "daily-notes.json".
    const QString base = QFileInfo(nome).fileName();
    const auto semConfiguracao = [&base] {
        return ErroDoCofre(u"Sem configuração \""_s + base + u"\" no cofre."_s);
    };
    // fileName leaves "." and ".." as they are, and these would name a folder instead of a
    // settings file.
    if (base.isEmpty() || base == u"." || base == u"..") throw semConfiguracao();
    const Cerca cerca = cercaDe(_raiz);
    try {
        co_return QString::fromUtf8(cerca.ler(u".obsidian/"_s + base, kMaximoDeBytes));
    } catch (const nucleo::LeituraExcedida&) {
        throw ErroDoCofre(u"Configuração grande demais: \""_s + base + u"\"."_s);
    } catch (const nucleo::FalhaDeLeitura&) {
        throw semConfiguracao();
    } catch (const ForaDaCerca&) {
        throw semConfiguracao();
    }
}

// ---- Document provider

QString ArmazemAndroid::nomeDoCanal() {
    return u"lumora/cofre"_s;
}

namespace {

// Takes its arguments by value, so they live in this coroutine until the channel has answered.
QCoro::Task<Json> chamar(QString metodo, Json argumentos) {
    co_return co_await CanalDeMetodos::de(ArmazemAndroid::nomeDoCanal())
        .invocar(std::move(metodo), std::move(argumentos));
}

QString baseDe(const QString& nome) {
    return QFileInfo(nome).fileName();
}

} // namespace

QCoro::Task<QList<ItemDoCofre>> ArmazemAndroid::listar() {
    Json args{{"uri", json::utf8(_uri)}};
    const Json r = co_await chamar(u"listar"_s, std::move(args));
    QList<ItemDoCofre> itens;
    if (!r.is_array()) co_return itens;
    for (const Json& e : r) {
        if (!e.is_object()) continue;
        const Json* c = json::campo(e, "caminho");
        // An entry without a path gets an empty one, which fails the suffix test below and is
        // dropped.
        const QString caminho = c ? json::formaDeTexto(*c) : QString();
        if (!caminho.endsWith(u".md"_s)) continue;
        const Json* m = json::campo(e, "modificado");
        // Milliseconds since the epoch, about 1.7e12 today, fit a double exactly. A missing or
        // non-numeric time becomes 0.
        itens << ItemDoCofre{caminho, m && m->is_number() ? static_cast<qint64>(m->get<double>()) : 0};
    }
    co_return itens;
}

QCoro::Task<QString> ArmazemAndroid::ler(QString caminho) {
    Json args{{"uri", json::utf8(_uri)}, {"caminho", json::utf8(caminho)}};
    const Json r = co_await chamar(u"ler"_s, std::move(args));
    co_return r.is_null() ? QString() : json::formaDeTexto(r);
}

QCoro::Task<bool> ArmazemAndroid::existe(QString caminho) {
    Json args{{"uri", json::utf8(_uri)}, {"caminho", json::utf8(caminho)}};
    const Json r = co_await chamar(u"existe"_s, std::move(args));
    // Only a JSON true counts; null, a number or a string answers false.
    co_return r.is_boolean() && r.get<bool>();
}

QCoro::Task<> ArmazemAndroid::gravar(QString caminho, QString texto, ModoGravacao modo) {
    Json args{{"uri", json::utf8(_uri)},
              {"caminho", json::utf8(caminho)},
              {"conteudo", json::utf8(texto)},
              {"criar", modo == ModoGravacao::criar}};
    // The reply is not looked at: a failure shows as an exception, and the vault reads the note
    // back after writing.
    co_await chamar(u"gravar"_s, std::move(args));
}

QCoro::Task<QString> ArmazemAndroid::lerConfiguracao(QString nome) {
    // Uses the same "ler" request as a note, with the settings folder put before the base name and
    // "config" set.
    Json args{
        {"uri", json::utf8(_uri)}, {"caminho", json::utf8(u".obsidian/"_s + baseDe(nome))}, {"config", true}};
    const Json r = co_await chamar(u"ler"_s, std::move(args));
    co_return r.is_null() ? QString() : json::formaDeTexto(r);
}

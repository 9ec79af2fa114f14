#pragma once

// The person's note vault (a folder of Markdown notes with the note-taking application's own
// settings in ".obsidian" at its root) as seven tools for the models: search, read, list,
// create, append, today's daily note and saving a summary of the conversation. Reads go
// through the storage of armazem_do_cofre.h; every write is approved by the person through
// the door `obsidian` first and read back afterwards. Paths from the model are cleaned and
// kept inside the vault. A tool call never throws: it gives (ok, label, output).

#include "core/obsidian/armazem_do_cofre.h"
#include "core/registros/objetos_do_processo.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/zona.h"

#include "core/base/json.h"
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace obsidian {

// The cleaned relative path; throws CaminhoForaDoCofre for an absolute path, a drive letter,
// a "..", "." or empty segment, or the application's own folders. With `nota`, ".md" is
// appended unless present in any letter case.
QString caminhoSeguro(const QString& caminho, bool nota = false);
QString formatarDataObsidian(const QDateTime& quando, const QString& formato);
// A file name (no extension) from a title: at most 80 characters, "Conversa" when empty.
QString nomeDeArquivo(const QString& titulo);
QString juntar(const QString& existente, const QString& acrescimo);
QString comFrontmatter(const QString& corpo, const QStringList& tags,
                       const QList<QPair<QString, QString>>& extra = {});
// Lower case with the Portuguese accents folded; one character for one character.
QString normalizar(const QString& texto);
QString trechoEm(const QString& nota, const QStringList& termos);
// Tag test on the lower-cased note and the cleaned tag.
bool temTag(const QString& nota, const QString& tag);

} // namespace obsidian

// What the vault works with: the store that keeps its link and the door its tools pass.
class AnfitriaoDoCofre : public virtual StoreDoProcesso, public virtual PermissoesDoProcesso {};

class CofreObsidian : public QObject {
    Q_OBJECT
public:
    // The program's vault is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp) and handed down; screens take it from
    // servicos.h.
    explicit CofreObsidian(AnfitriaoDoCofre& anfitriao) : _anfitriao(anfitriao) {}

    struct Resultado {
        bool ok = false;
        QString rotulo;
        QString saida;
    };
    struct Teste {
        int notas = 0;
        bool pareceCofre = false;
    };

    // Reads the link from the preference.
    void carregar();
    QCoro::Task<> definir(QString nome, QString raiz);
    QCoro::Task<> desconectar();
    // Throws "Nenhum cofre escolhido." without a vault, and the storage's failures.
    QCoro::Task<Teste> testar();
    bool configurado() const;
    QString nome() const;
    QString raiz() const;

    // The tools for a turn: none without a vault or with the door refused.
    QList<FerramentaSpec> especs(const Zona& zona) const;
    QCoro::Task<Resultado> executar(Zona zona, QString nome, Json argumentos);
    // Whether the tool changes anything; true for a name it does not know.
    static bool escreve(const QString& nome);

    static constexpr int kMaximoExaminadas = 4'000;
    static constexpr int kMaximoNaListagem = 300;
    static constexpr int kMaximoLido = 60'000;
    // What the text cache may hold, in characters, over all notes.
    static constexpr qint64 kMaximoNoCache = 16 * 1024 * 1024;

    int notasNoCacheParaTeste() const { return static_cast<int>(_cache.size()); }

Q_SIGNALS:
    void mudou();

private:
    struct Cacheado {
        qint64 modificado = 0;
        QString texto;
    };
    QCoro::Task<Resultado> _executar(Zona zona, QString nome, Json argumentos);
    QCoro::Task<Resultado> _buscar(ArmazemDoCofre& armazem, const Json& argumentos);
    QCoro::Task<Resultado> _listar(ArmazemDoCofre& armazem, QString pasta);
    QCoro::Task<Resultado> _notaDoDia(Zona zona, ArmazemDoCofre& armazem, QString texto);
    QCoro::Task<Resultado> _salvarConversa(Zona zona, ArmazemDoCofre& armazem, const Json& argumentos);
    QCoro::Task<QString> _textoCacheado(ArmazemDoCofre& armazem, ItemDoCofre item);
    QCoro::Task<Resultado> _conferir(ArmazemDoCofre& armazem, QString caminho, QString escrito, QString rotulo);
    QCoro::Task<> _autorizar(Zona zona, QString acao, QString texto);
    void _esquecerCache();

    AnfitriaoDoCofre& _anfitriao;
    QHash<QString, QString> _link;
    QHash<QString, Cacheado> _cache;
    qint64 _caracteresNoCache = 0;

    // The storage of the current link; none without one. A new object every call.
    std::unique_ptr<ArmazemDoCofre> _armazem() const;
};

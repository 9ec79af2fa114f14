#include "core/documentos/pacote_zip.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

qint64 ordem(const QString& nome) {
    static const QRegularExpression digitos(u"\\d+"_s);
    const auto m = digitos.match(nome);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const qint64 n = m.captured(0).toLongLong(&ok);
    return ok ? n : 0;
}

[[noreturn]] void falhar(zip_error_t* erro) {
    const std::string texto = zip_error_strerror(erro);
    zip_error_fini(erro);
    throw std::runtime_error(texto);
}

} // namespace

PacoteZip::PacoteZip(const QByteArray& bytes) : _bytes(bytes) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(_bytes.constData(), zip_uint64_t(_bytes.size()), 0, &erro);
    if (!fonte) falhar(&erro);
    _zip = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!_zip) {
        zip_source_free(fonte);
        falhar(&erro);
    }
    zip_error_fini(&erro);
}

PacoteZip::~PacoteZip() {
    zip_discard(_zip);
}

bool PacoteZip::tem(const QString& nome) const {
    return !nome.endsWith(u'/') && zip_name_locate(_zip, nome.toUtf8().constData(), ZIP_FL_ENC_RAW) >= 0;
}

QByteArray PacoteZip::entrada(const QString& nome) {
    const QByteArray n = nome.toUtf8();
    const zip_int64_t i = zip_name_locate(_zip, n.constData(), ZIP_FL_ENC_RAW);
    if (i < 0 || nome.endsWith(u'/')) throw std::runtime_error("entrada ausente: " + n.toStdString());
    zip_stat_t st;
    if (zip_stat_index(_zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw std::runtime_error(zip_strerror(_zip));
    if (st.size > kMaiorParte || _lidos + st.size > kMaiorTotal)
        throw std::runtime_error("entrada grande demais depois de descomprimida: " + n.toStdString());
    _lidos += st.size;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> dentro(zip_fopen_index(_zip, zip_uint64_t(i), 0),
                                                              &zip_fclose);
    if (!dentro) throw std::runtime_error(zip_strerror(_zip));
    QByteArray dados(qsizetype(st.size), Qt::Uninitialized);
    qsizetype lidos = 0;
    while (lidos < dados.size()) {
        const zip_int64_t r = zip_fread(dentro.get(), dados.data() + lidos, zip_uint64_t(dados.size() - lidos));
        if (r < 0) throw std::runtime_error(zip_file_strerror(dentro.get()));
        if (r == 0) break;
        lidos += qsizetype(r);
    }
    if (lidos != dados.size()) throw std::runtime_error("entrada mais curta que o declarado: " + n.toStdString());
    // The checksum is verified once the end of the entry is read.
    char resto = 0;
    if (zip_fread(dentro.get(), &resto, 1) < 0) throw std::runtime_error(zip_file_strerror(dentro.get()));
    return dados;
}

QStringList PacoteZip::arquivos() const {
    QStringList r;
    const zip_int64_t n = zip_get_num_entries(_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nome = zip_get_name(_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!nome) continue;
        const QString s = QString::fromUtf8(nome);
        if (!s.endsWith(u'/')) r << s;
    }
    return r;
}

QStringList PacoteZip::partes(const QRegularExpression& padrao) const {
    QStringList r;
    for (const QString& s : arquivos())
        if (padrao.match(s).hasMatch()) r << s;
    std::stable_sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return ordem(a) < ordem(b); });
    return r;
}

QByteArray PacoteZip::escrever(const QList<std::pair<QString, QByteArray>>& entradas) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &erro);
    if (!destino) falhar(&erro);
    zip_t* z = zip_open_from_source(destino, ZIP_TRUNCATE, &erro);
    if (!z) {
        zip_source_free(destino);
        falhar(&erro);
    }
    zip_error_fini(&erro);
    zip_source_keep(destino);
    const time_t agora = time_t(QDateTime::currentSecsSinceEpoch());
    auto desistir = [&](const std::string& motivo) {
        zip_discard(z);
        zip_source_free(destino);
        throw std::runtime_error(motivo);
    };
    for (const auto& [nome, dados] : entradas) {
        // The archive keeps pointing at the caller's bytes until it is closed below.
        zip_source_t* fonte = zip_source_buffer(z, dados.constData(), zip_uint64_t(dados.size()), 0);
        if (!fonte) desistir(zip_strerror(z));
        const zip_int64_t i = zip_file_add(z, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) {
            zip_source_free(fonte);
            desistir(zip_strerror(z));
        }
        if (zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(z, zip_uint64_t(i), agora, 0) != 0)
            desistir(zip_strerror(z));
    }
    if (zip_close(z) != 0) desistir(zip_strerror(z));
    QByteArray r;
    if (zip_source_open(destino) == 0) {
        zip_source_seek(destino, 0, SEEK_END);
        const zip_int64_t tamanho = zip_source_tell(destino);
        zip_source_seek(destino, 0, SEEK_SET);
        if (tamanho > 0) {
            r.resize(qsizetype(tamanho));
            if (zip_source_read(destino, r.data(), zip_uint64_t(tamanho)) != tamanho) r.clear();
        }
        zip_source_close(destino);
    }
    zip_source_free(destino);
    if (r.isEmpty()) throw std::runtime_error("não consegui montar o arquivo ZIP");
    return r;
}

QByteArray PacoteZip::reescrito(const QList<std::pair<QString, QByteArray>>& trocas) {
    QList<std::pair<QString, QByteArray>> entradas;
    for (const QString& nome : arquivos()) {
        const auto troca = std::find_if(trocas.begin(), trocas.end(), [&](const auto& t) { return t.first == nome; });
        entradas.append({nome, troca != trocas.end() ? troca->second : entrada(nome)});
    }
    return escrever(entradas);
}

// Translation rows. Keys are compared exactly: case, accents, punctuation and
// trailing spaces count. A translation keeps the placeholders of its source.

#include "core/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

// The texts of the whole interface.
constexpr Entrada tabelaGeral[] = {
    {u"Nova conversa", u"New chat", u"Nueva conversación", u"新しい会話"},
    {u"Baixar", u"Download", u"Descargar", u"ダウンロード"},
    {u"Copiar comando", u"Copy command", u"Copiar comando", u"コマンドをコピー"},
    {u"Como o aparelho", u"Follow the device", u"Como el aparato", u"端末に合わせる"},
    {u"Parte {atual} de {total}", u"Part {atual} of {total}", u"Parte {atual} de {total}",
     u"{total} ページ中 {atual} ページ"},
    {u"O servidor recusou esta mensagem. Revise o conteúdo antes de enviar novamente.",
     u"The server rejected this message. Review its content before sending it again.",
     u"El servidor rechazó este mensaje. Revisa su contenido antes de enviarlo de nuevo.",
     u"サーバーがこのメッセージを拒否しました。もう一度送信する前に内容を確認してください。"},
    {u"Faltam", u"Missing", u"Faltan", u"不足:"},
    {u"programas.", u"programs.", u"programas.", u"個のプログラム。"},
    {u"Recarregar", u"Reload", u"Recargar", u"再読み込み"},
    {u"Programar", u"Write code", u"Programar", u"コードを書く"},
    {u"Modo foco ativado para proteger este computador.", u"Focus mode turned on to protect this computer.",
     u"Modo foco activado para proteger este equipo.",
     u"このコンピューターを守るためにフォーカスモードをオンにしました。"},
};

// The texts of the project memory feature.
constexpr Entrada tabelaMemoriaDoProjeto[] = {
    {u"Memória do projeto", u"Project memory", u"Memoria del proyecto", u"プロジェクトメモリ"},
    {u"Recarregar", u"Refresh", u"Actualizar", u"更新"},
};

// The texts of the learning wiki and its guided tour.
constexpr Entrada tabelaGuiaAprender[] = {
    {u"Aprender", u"Learn", u"Aprender", u"学ぶ"},
    {u"Programar", u"Coding", u"Programación", u"コーディング"},
};

} // namespace

std::span<const Entrada> geral() {
    return tabelaGeral;
}
std::span<const Entrada> memoriaDoProjeto() {
    return tabelaMemoriaDoProjeto;
}
std::span<const Entrada> guiaAprender() {
    return tabelaGuiaAprender;
}

Mapa indexar(std::span<const Entrada> tabela, Lingua lingua) {
    Mapa mapa;
    mapa.reserve(qsizetype(tabela.size()));
    for (const Entrada& e : tabela) {
        const std::u16string_view t = lingua == Lingua::en ? e.en : lingua == Lingua::es ? e.es : e.ja;
        if (t.empty()) continue;
        mapa.insert(QStringView(e.pt.data(), qsizetype(e.pt.size())),
                    QStringView(t.data(), qsizetype(t.size())));
    }
    return mapa;
}

} // namespace idioma_tabelas
